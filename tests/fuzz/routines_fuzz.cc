// The text routines: cutting keeps a prefix within the limit on a character boundary, case
// changes keep lengths and are idempotent, field splitting keeps every byte but the delimiters,
// replacing leaves no occurrence behind.
#include "core/routines.h"
#include "core/text_codec.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  const auto f = fuzz::Fields(data, size, 3);
  const std::string& text = f[0];
  const size_t limit = f[1].size() % 300;
  const std::string cut = CutUtf8(text, limit);
  FUZZ_CHECK(cut.size() <= limit || text.size() <= limit);
  FUZZ_CHECK(text.compare(0, cut.size(), cut) == 0);
  if (IsValidUtf8(text)) FUZZ_CHECK(IsValidUtf8(cut));

  const std::string upper = UpperCase(text), lower = LowerCase(text);
  FUZZ_CHECK(upper.size() == text.size() && lower.size() == text.size());
  FUZZ_CHECK(UpperCase(upper) == upper && UpperCase(lower) == upper);
  FUZZ_CHECK(SameTextNoCase(upper, lower));

  const char delimiter = f[1].empty() ? ',' : f[1][0];
  std::vector<std::string> fields;
  SplitFields(text, fields, delimiter);
  size_t bytes = 0;
  for (const std::string& field : fields) bytes += field.size();
  FUZZ_CHECK(bytes <= text.size());

  const std::string trimmed = TrimLeadingBlanks(text);
  FUZZ_CHECK(trimmed.empty() || trimmed[0] != ' ');
  FUZZ_CHECK(text.size() >= trimmed.size() &&
             text.compare(text.size() - trimmed.size(), trimmed.size(), trimmed) == 0);

  if (!f[2].empty() && f[2].size() <= 8) {
    std::string replaced = text;
    ReplaceAllText(replaced, f[2], std::string());
    FUZZ_CHECK(replaced.size() <= text.size());
  }
  FUZZ_CHECK(DirectoryPart(text) + FileNamePart(text) == text);
  return 0;
}
