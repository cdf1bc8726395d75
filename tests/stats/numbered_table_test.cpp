/*
 * Checks that a table numbered from 1 hands out its leading entries counted from 0, and that
 * indexes out of range abort where assertions are compiled in.
 */
#include <cassert>
#include <cstdint>

#include <gtest/gtest.h>

#include "stats/stats.h"

namespace testg::stats {
namespace {

// True when this build keeps its assertions (a debug or a sanitizer build).
bool assertionsOn() {
  bool on = false;
  // The assignment is deliberate: under NDEBUG it is not evaluated, so on stays false.
  assert((on = true));
  return on;
}

TEST(NumberedTable, EntriesAreNumberedFromOne) {
  NumberedTable<std::int32_t, 4> table;
  for (std::int32_t i = 1; i <= 4; ++i) table[i] = 10 * i;
  const auto firstThree = table.first(3);
  ASSERT_EQ(firstThree.size(), 3U);
  EXPECT_EQ(firstThree[0], 10);
  // Entry 3, set to 10 * 3, sits at index 2 here.
  EXPECT_EQ(firstThree[2], 30);
  EXPECT_EQ(table[4], 40);
}

TEST(NumberedTable, AnIndexOutsideItsNumbersStopsACheckedBuild) {
  if (!assertionsOn()) GTEST_SKIP() << "assertions are off in this build";
  NumberedTable<double> table;
  EXPECT_DEATH(static_cast<void>(table[0]), "");
  EXPECT_DEATH(static_cast<void>(table[kMaxSize + 1]), "");
  EXPECT_DEATH(static_cast<void>(table.first(kMaxSize + 1)), "");
  EXPECT_EQ(table.first(kMaxSize).size(), static_cast<std::size_t>(kMaxSize));
}

}  // namespace
}  // namespace testg::stats
