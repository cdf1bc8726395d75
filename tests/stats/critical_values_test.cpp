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
// The smallest size, where the two levels differ least, and the largest.
const CriticalValueCase kCriticalValueCases[] = {
    {3, 1.153, 1.154},
    {6, 1.822, 1.944},
    {25, 2.662, 3.009},
};

TEST(CriticalValues, SizesLookedUp) {
  CriticalValueTables tables;
  loadCriticalValues(tables);
  for (const CriticalValueCase& c : kCriticalValueCases) {
    EXPECT_EQ(criticalValue(tables, kLevel05, c.n), c.at05) << c.n;
    EXPECT_EQ(criticalValue(tables, kLevel01, c.n), c.at01) << c.n;
  }
}

// Entries 1 and 2 are never looked up and hold 0; loading again replaces whatever
// the tables held.
TEST(CriticalValues, LoadFillsBothTablesWhole) {
  CriticalValueTables tables;
  tables.level05.fill(-1.0);
  tables.level01.fill(-1.0);
  loadCriticalValues(tables);
  for (std::int32_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(tables.level05[n], 0.0);
    EXPECT_EQ(tables.level01[n], 0.0);
  }
  // A mistyped entry shows up as a break in the order of the columns: 0.01 above 0.05
  // at every size, and both growing with the size.
  for (std::int32_t n = kMinSize; n <= kMaxSize; ++n) {
    EXPECT_LT(tables.level05[n], tables.level01[n]) << n;
    if (n > kMinSize) {
      EXPECT_LT(tables.level05[n - 1], tables.level05[n]) << n;
      EXPECT_LT(tables.level01[n - 1], tables.level01[n]) << n;
    }
  }
}

}  // namespace
}  // namespace testg::stats
