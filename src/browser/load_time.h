// How long showing a document keeps the window waiting: the layout of a document is one step
// that cannot be interrupted, so whether a load will be long is told before that step, from
// the time spent so far and the speed of the layouts measured earlier in the run.
#pragma once

#include <cstddef>

namespace tevra {

// A load that takes longer than this shows that it is under way.
inline constexpr double kLongLoadMs = 300;

class TLayoutEstimate {
 public:
  // Until a layout large enough to tell has been measured: a little slower than a machine of
  // today lays out documentation pages.
  static constexpr double kDefaultNsPerChar = 600;
  // Layouts of fewer characters are dominated by fixed costs and tell nothing of the speed.
  static constexpr size_t kMeasuredFromChars = 64 * 1024;

  // A layout of `chars` characters took `ms`.
  void Learn(size_t chars, double ms);
  double ExpectedMs(size_t chars) const;
  // Whether a load that has taken `elapsed_ms` so far and now lays out `chars` characters
  // will take longer than kLongLoadMs.
  bool LongAhead(double elapsed_ms, size_t chars) const;
  double NsPerChar() const { return ns_per_char_; }
  void SetNsPerChar(double ns) { ns_per_char_ = ns; }

 private:
  double ns_per_char_ = kDefaultNsPerChar;
};

}  // namespace tevra
