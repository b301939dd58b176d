#include "browser/load_time.h"

namespace tevra {

void TLayoutEstimate::Learn(size_t chars, double ms) {
  if (chars < kMeasuredFromChars || ms < 0) return;
  const double measured = ms * 1e6 / static_cast<double>(chars);
  // Half the weight to the newest: one slow layout (the machine busy elsewhere) does not make
  // every later document announce itself.
  ns_per_char_ = (ns_per_char_ + measured) / 2;
}

double TLayoutEstimate::ExpectedMs(size_t chars) const {
  return static_cast<double>(chars) * ns_per_char_ / 1e6;
}

bool TLayoutEstimate::LongAhead(double elapsed_ms, size_t chars) const {
  return elapsed_ms + ExpectedMs(chars) > kLongLoadMs;
}

}  // namespace tevra
