#include "browser/load_time.h"

#include <gtest/gtest.h>

namespace tevra {
namespace {

TEST(LayoutEstimateTest, TellsALongLoadFromTheTimeSoFarAndTheSpeedMeasured) {
  TLayoutEstimate estimate;
  estimate.SetNsPerChar(1000);  // 1 ms per 1000 characters
  struct {
    double elapsed_ms;
    size_t chars;
    bool long_ahead;
  } cases[] = {
      {0, 100000, false},   // 100 ms
      {0, 400000, true},    // 400 ms
      {250, 100000, true},  // read slowly, laid out fast
      {0, 300000, false},   // exactly 300 ms is not longer
  };
  for (const auto& c : cases)
    EXPECT_EQ(estimate.LongAhead(c.elapsed_ms, c.chars), c.long_ahead)
        << c.elapsed_ms << " ms, " << c.chars << " characters";
}

TEST(LayoutEstimateTest, LearnsFromLargeLayoutsOnly) {
  TLayoutEstimate estimate;
  estimate.SetNsPerChar(1000);
  estimate.Learn(1000, 500);  // a small page: its fixed costs tell nothing
  EXPECT_EQ(estimate.NsPerChar(), 1000);
  estimate.Learn(1000000, 200);  // 200 ns per character: half way there
  EXPECT_EQ(estimate.NsPerChar(), 600);
  estimate.Learn(1000000, 200);
  EXPECT_EQ(estimate.NsPerChar(), 400);
}

}  // namespace
}  // namespace tevra
