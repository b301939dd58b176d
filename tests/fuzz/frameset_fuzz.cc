// The frameset parser: any document gives a tree no deeper than the limit, flattened framesets
// hold at most their limit of frames, and the sizes of a length list fill the space exactly.
#include <algorithm>
#include <numeric>

#include "browser/frameset.h"
#include "fuzz_check.h"

namespace {

int Depth(const tevra::TFrameSpec& set) {
  int deepest = 0;
  for (const auto& child : set.children)
    if (child.is_frameset) deepest = std::max(deepest, Depth(child));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  const std::string html = fuzz::Text(data, size);
  if (const auto layout = ParseFrameset(html)) {
    FUZZ_CHECK(layout->is_frameset);
    FUZZ_CHECK(Depth(*layout) <= kMaxFrameDepth);
    FUZZ_CHECK(!layout->rows.empty() && !layout->cols.empty());
    const TFrameSpec flat = FlattenFrameset(*layout);
    FUZZ_CHECK(flat.children.size() <= kMaxFallbackFrames && Depth(flat) == 1);
    for (const int total : {0, 1, 333, 1920}) {
      const std::vector<int> sizes = ComputeFrameSizes(layout->rows, total);
      FUZZ_CHECK(sizes.size() == layout->rows.size());
      FUZZ_CHECK(std::accumulate(sizes.begin(), sizes.end(), 0LL) == total ||
                 std::all_of(layout->rows.begin(), layout->rows.end(),
                             [](const TFrameLength& l) { return l.value == 0; }));
    }
  }
  const auto lengths = ParseFrameLengths(html.substr(0, 200));
  FUZZ_CHECK(!lengths.empty());
  return 0;
}
