// The matcher against a naive search of the whole file: the input puts one or two search
// strings and a payload at a chosen offset around the 30000-byte read block's edges, so that
// occurrences cut by a block end are found as often as those inside one.
#include <unistd.h>

#include <algorithm>

#include "fuzz_check.h"
#include "search/matcher.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool Contains(const std::string& hay, const std::string& needle, bool case_sense) {
  if (needle.empty()) return false;
  return case_sense ? hay.find(needle) != std::string::npos
                    : Upper(hay).find(Upper(needle)) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  if (size < 3) return 0;
  const unsigned flags = data[0];
  const int shift = static_cast<int>(data[1]) - 128;
  const auto f = fuzz::Fields(data + 2, size - 2, 3);
  TMatchSettings settings;
  for (int i = 0; i < 2; ++i) {
    std::string needle = f[i].substr(0, 64);
    needle.erase(std::remove(needle.begin(), needle.end(), '\0'), needle.end());
    if (!needle.empty()) settings.SearchStrings.push_back(needle);
  }
  if (settings.SearchStrings.empty()) return 0;
  settings.CaseSense = flags & 1;
  settings.SearchType = (flags & 2) ? st_And : st_Or;
  // The payload starts a little before or after a block edge (the first or the second).
  const size_t edge = (flags & 4) ? 2 * kReadBufferSize : kReadBufferSize;
  const size_t offset = edge + shift - std::min<size_t>(f[2].size() / 2, 200);
  std::string content(offset, (flags & 8) ? '\0' : 'q');
  content += f[2];
  content.append((flags & 16) ? 3 : 0, 'q');

  bool expected = settings.SearchType == st_And;
  for (const std::string& needle : settings.SearchStrings) {
    const bool found = Contains(content, needle, settings.CaseSense);
    expected = settings.SearchType == st_And ? expected && found : expected || found;
  }
  const int fd = fuzz::MemoryFile(content);
  TFileMatcher matcher(settings);
  TMatchBuffer buffer;
  const int32_t result = matcher.SearchOpenFile(fd, "/fuzz/file.htm", buffer);
  ::close(fd);
  FUZZ_CHECK(result == (expected ? kMatch : kNoMatch));
  return 0;
}
