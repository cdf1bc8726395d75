#include <gtest/gtest.h>

#include <cstdint>

#include "stats/stats.h"

namespace testg::stats {
namespace {

struct CriticalValueCase {
  std::int32_t n;
  double at05;
  double at01;
};
// The system's table of critical values, copied whole a second time and apart from the
// program's own, so that a mistyped entry on either side shows.
const CriticalValueCase kCriticalValueCases[] = {
    {3, 1.153, 1.154},  {4, 1.463, 1.492},  {5, 1.672, 1.749},  {6, 1.822, 1.944},  {7, 1.938, 2.097},
    {8, 2.032, 2.221},  {9, 2.109, 2.323},  {10, 2.176, 2.410}, {11, 2.234, 2.485}, {12, 2.285, 2.550},
    {13, 2.331, 2.608}, {14, 2.371, 2.659}, {15, 2.408, 2.705}, {16, 2.443, 2.747}, {17, 2.475, 2.785},
    {18, 2.504, 2.821}, {19, 2.531, 2.854}, {20, 2.557, 2.884}, {21, 2.580, 2.912}, {22, 2.603, 2.939},
    {23, 2.624, 2.963}, {24, 2.644, 2.987}, {25, 2.662, 3.009},
};

// The tables are constant data, complete when the program starts.
static_assert(kCriticalValues.level05[kMinSize] == 1.153 && kCriticalValues.level01[kMaxSize] == 3.009);

TEST(CriticalValues, EverySizeAtBothLevels) {
  std::int32_t n = kMinSize;
  for (const CriticalValueCase& c : kCriticalValueCases) {
    ASSERT_EQ(c.n, n++) << "the copy skips a size";
    EXPECT_EQ(kCriticalValues.forLevel(kLevel05)[c.n], c.at05) << c.n;
    EXPECT_EQ(kCriticalValues.forLevel(kLevel01)[c.n], c.at01) << c.n;
  }
  EXPECT_EQ(n, kMaxSize + 1) << "the copy stops short of the largest size";
}

// Entries 1 and 2 are never looked up and hold 0.
TEST(CriticalValues, SizesBelowTheSmallestHoldZero) {
  for (std::int32_t n = 1; n < kMinSize; ++n) {
    EXPECT_EQ(kCriticalValues.level05[n], 0.0);
    EXPECT_EQ(kCriticalValues.level01[n], 0.0);
  }
}

}  // namespace
}  // namespace testg::stats
