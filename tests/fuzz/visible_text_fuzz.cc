// The visible text of a document does not depend on where the read blocks end: the input's
// first bytes choose the cuts, the rest is the document, read whole and in pieces. Then the
// matcher's modes search it as an HTML document, around a block edge, for a keyword taken
// from the document: they answer, and a keyword found in the bytes as read is found by the
// search in every encoding.
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "fuzz_check.h"
#include "search/matcher.h"
#include "search/visible_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  if (size < 4) return 0;
  const unsigned flags = data[0];
  const size_t cut_step = 1 + data[1] % 37;
  const size_t needle_at = data[2];
  const uint8_t* doc = data + 3;
  const size_t n = size - 3;

  std::vector<unsigned char> whole(n + TVisibleText::kMaxPending + 64),
      whole_edges(whole.size(), 0);
  TVisibleText one;
  const size_t whole_len = one.Feed(doc, n, true, whole.data(), whole_edges.data());
  FUZZ_CHECK(whole_len <= n + TVisibleText::kMaxPending);

  std::vector<unsigned char> parts(whole.size()), parts_edges(whole.size(), 0);
  TVisibleText pieces;
  size_t o = 0;
  for (size_t at = 0;;) {
    const size_t k = std::min(cut_step + (at % 3), n - at);
    const bool last = at + k == n;
    o += pieces.Feed(doc + at, k, last, parts.data() + o, parts_edges.data() + o);
    at += k;
    if (last) break;
  }
  FUZZ_CHECK(o == whole_len);
  FUZZ_CHECK(std::equal(whole.begin(), whole.begin() + o, parts.begin()));
  FUZZ_CHECK(std::equal(whole_edges.begin(), whole_edges.begin() + o, parts_edges.begin()));

  // The document again, starting a little before the first block edge.
  std::string needle(reinterpret_cast<const char*>(doc) + std::min(needle_at, n),
                     std::min<size_t>(8, n - std::min(needle_at, n)));
  needle.resize(std::min(needle.size(), needle.find('\0')));
  if (needle.empty()) return 0;
  std::string content(kReadBufferSize - std::min<size_t>(n / 2, 300), 'q');
  content.append(reinterpret_cast<const char*>(doc), n);
  TMatchSettings settings;
  settings.SearchStrings = {needle};
  settings.CaseSense = true;
  settings.AnyEncoding = (flags & 1) != 0;
  settings.VisibleTextOnly = (flags & 2) != 0;
  settings.SearchStringType = static_cast<TStringSearchType>((flags >> 2) % 4);
  const int fd = fuzz::MemoryFile(content);
  TFileMatcher matcher(settings);
  TMatchBuffer buffer;
  const int32_t result = matcher.SearchOpenFile(fd, "/fuzz/file.htm", buffer);
  ::close(fd);
  FUZZ_CHECK(result == kMatch || result == kNoMatch);
  if (!settings.VisibleTextOnly && settings.SearchStringType == sst_Normal)
    FUZZ_CHECK(result == kMatch);
  return 0;
}
