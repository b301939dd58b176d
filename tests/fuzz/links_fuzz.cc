// The link and location rules: a program link's parts give back the address, the extension is
// short and starts with its dot, an anchor split keeps every byte, a link path is normalised,
// and the results page's address of any path decodes to that path and is no program, message
// or web link.
#include "browser/link_rules.h"
#include "browser/view_paths.h"
#include "core/routines.h"
#include "fuzz_check.h"
#include "search/results_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  const auto f = fuzz::Fields(data, size, 2);
  const std::string& url = f[0];

  const TProgramLink program = SplitProgramLink(url);
  const std::string cut = CutUtf8(url, kMaxCommandLine);
  FUZZ_CHECK(program.target == cut ||
             program.target + cut[program.target.size()] + program.argument == cut);
  const TProgramLink message = SplitMessageLink(url);
  FUZZ_CHECK(message.target.size() <= program.target.size());
  const std::string extension = LinkExtension(url);
  FUZZ_CHECK(extension.empty() || (extension[0] == '.' && extension.size() <= 10));
  FUZZ_CHECK(LowerCase(extension) == extension);

  const TLocationParts parts = SplitAnchor(url);
  FUZZ_CHECK((parts.has_anchor ? parts.file + "#" + parts.anchor : parts.file) == url);
  FUZZ_CHECK(parts.file.find('#') == std::string::npos);
  FUZZ_CHECK(DecodePercent(url).size() <= url.size());

  const std::string path = LinkFilePath(parts.file, "/base/dir/");
  FUZZ_CHECK(!path.empty() && path[0] == '/');
  FUZZ_CHECK(path.find("/./") == std::string::npos && path.find("/../") == std::string::npos);
  FUZZ_CHECK(path.find("//") == std::string::npos);

  // Any name of a found file: its address opens it and nothing else.
  std::string name = f[1];
  for (char& c : name)
    if (c == '\0') c = '_';
  const std::string absolute = "/d/" + name;
  for (const std::string& file : {absolute, name}) {
    if (file.empty()) continue;
    const std::string address = fuzz::Unescape(HrefForPath(file));
    FUZZ_CHECK(DecodePercent(address) == file);
    FUZZ_CHECK(!IsWebLink(address));
    FUZZ_CHECK(SplitProgramLink(address).argument.empty());
    FUZZ_CHECK(SplitMessageLink(address).target == CutUtf8(address, kMaxCommandLine));
    FUZZ_CHECK(!SplitAnchor(address).has_anchor);
    FUZZ_CHECK(UpperCase(address) != "EXIT" && UpperCase(address) != "TEVRA");
  }
  return 0;
}
