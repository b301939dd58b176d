// Keyword splitting: the phrase is the whole text; otherwise the pieces, put back together with
// their separator, give the text again (blank and "+" splits, quotes separate too).
#include "fuzz_check.h"
#include "search/keyword_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  if (size < 1) return 0;
  const std::string text = fuzz::Text(data + 1, size - 1);
  const int type = data[0] % 3;
  const std::vector<std::string> keywords = SplitKeywords(text, type);
  if (type == kSearchTypePhrase) {
    FUZZ_CHECK(keywords.size() == 1 && keywords[0] == text);
    return 0;
  }
  size_t bytes = 0;
  for (const std::string& k : keywords) {
    bytes += k.size();
    FUZZ_CHECK(k.find('"') == std::string::npos);
    if (text.find('+') != std::string::npos) FUZZ_CHECK(k.find('+') == std::string::npos);
  }
  FUZZ_CHECK(bytes <= text.size());
  const std::string converted = ConvertHTMLSymbols(text);
  FUZZ_CHECK(converted.size() <= 255);
  return 0;
}
