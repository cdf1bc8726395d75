// The G test's results: what each step computed and decided, where the observations
// stood as typed, and the verdict. The screens that render them are the dialogue's
// (tests/dialogue/reports_test.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "stats/stats.h"
#include "stats/store_point.h"
#include "stats_test_support.h"

namespace testg::stats {
namespace {

using testing::bits;
using testing::flaggedValues;
using testing::testSample;

// |x - M|: an observation on the other side of zero from the mean is as far from it
// as the difference says.
TEST(Deviation, IsTheAbsoluteDifference) {
  struct Case {
    double x, M, expected;
  };
  const Case cases[] = {
      {-10.0, 10.0, 20.0},
      {10.0, -10.0, 20.0},
      {-5.0, 2.5, 7.5},
      {5.1, 2.5, 2.5999999999999996},
      {0.0, 1.62, 1.62},
      {-0.0, 0.0, 0.0},
      {9.9, 10.0, 0.09999999999999964},
  };
  StorePoints stores;
  for (const Case& c : cases) {
    EXPECT_EQ(bits(deviation(c.x, c.M, stores)), bits(c.expected)) << c.x << " from " << c.M;
  }
  EXPECT_FALSE(stores.overflow());
  static_cast<void>(deviation(1.7e308, -1.7e308, stores));
  EXPECT_TRUE(stores.overflow());
}

// The road of one cycle, step by step: positions as typed, the candidate and G of each
// size, what was removed, the purged summary.
TEST(GrossErrorTest, RoadOfOneCycleStepByStep) {
  const std::vector<double> typed = {10.02, 10.05, 9.98, 10.01, 10.5, 9.99};
  const GrossErrorTest test = testSample(typed, kLevel05);
  EXPECT_FALSE(test.overflow);
  EXPECT_EQ(test.N, 6);
  EXPECT_FALSE(test.at01);

  // Both orders, each observation with its position as typed.
  for (std::int32_t i = 1; i <= 6; ++i) {
    EXPECT_EQ(test.typed[i].position, i);
    EXPECT_EQ(test.typed[i].value, typed[static_cast<std::size_t>(i - 1)]);
  }
  const std::int32_t sortedPositions[] = {5, 2, 1, 4, 6, 3};
  for (std::int32_t i = 1; i <= 6; ++i) {
    EXPECT_EQ(test.sorted[i].position, sortedPositions[i - 1]) << i;
    EXPECT_EQ(test.sorted[i].value, typed[static_cast<std::size_t>(sortedPositions[i - 1] - 1)]) << i;
  }

  EXPECT_TRUE(test.wholeReaches.at05);
  EXPECT_TRUE(test.wholeReaches.at01);

  ASSERT_EQ(test.stepCount, 2);
  const TestStep& whole = test.wholeSample();
  EXPECT_EQ(whole.n, 6);
  EXPECT_EQ(whole.removed.position, 0);
  EXPECT_EQ(bits(whole.summary.M), bits(10.091666666666667));
  EXPECT_TRUE(whole.tested);
  EXPECT_EQ(whole.candidate.position, 5);
  EXPECT_EQ(whole.candidate.value, 10.5);
  EXPECT_NEAR(whole.G, 2.026, 0.001);
  EXPECT_EQ(whole.critical, 1.822);
  EXPECT_TRUE(whole.flagged);

  const TestStep& purged = test.steps[2];
  EXPECT_EQ(purged.n, 5);
  EXPECT_EQ(purged.removed.position, 5);
  EXPECT_EQ(purged.removed.value, 10.5);
  EXPECT_EQ(bits(purged.summary.M), bits(10.01));
  EXPECT_EQ(bits(purged.summary.EQMM), bits(0.012247448713915919));
  EXPECT_TRUE(purged.tested);
  EXPECT_EQ(purged.candidate.position, 2);
  EXPECT_EQ(purged.candidate.value, 10.05);
  EXPECT_NEAR(purged.G, 1.461, 0.001);
  EXPECT_EQ(purged.critical, 1.672);
  EXPECT_FALSE(purged.flagged);

  ASSERT_EQ(test.flaggedCount, 1);
  EXPECT_EQ(test.flagged[1].position, 5);
  EXPECT_EQ(test.verdict, Verdict::purged);
  // The estimate is the purged sample's.
  const std::optional<Estimate> estimate = test.estimate();
  ASSERT_TRUE(estimate.has_value());
  EXPECT_EQ(estimate->n, 5);
  EXPECT_EQ(bits(estimate->summary.M), bits(10.01));
  EXPECT_EQ(bits(estimate->summary.EQMM), bits(purged.summary.EQMM));
}

// A G equal to the critical value as a double reaches it, in the first test and at a
// purge step alike. The purge rows are {0, y, 1} with 100 added: 100 is flagged at size
// 4 and the purged sample, summed from the largest down, gives G exactly 1.153 (level
// 0.05) or exactly 1.154 (level 0.01) at size 3 (found by a search over y with this
// arithmetic).
TEST(GrossErrorTest, EqualityWithTheCriticalValueFlags) {
  struct Row {
    const char* what;
    std::vector<double> observations;
    SignificanceLevel level;
    std::int32_t step;  // the step whose G equals its critical value
    double G;
    Verdict verdict;
    std::vector<double> flagged;
  };
  const Row rows[] = {
      {"first test, 1.153", {0.0, 0.06082878825449167, 1.0}, kLevel05, 1, 1.153, Verdict::lost, {1.0}},
      {"first test, 1.154", {0.0, 0.039446816547483166, 1.0}, kLevel01, 1, 1.154, Verdict::lost, {1.0}},
      {"purge step, 1.153",
       {0.0, 0.06082878825449167, 1.0, 100.0},
       kLevel05,
       2,
       1.153,
       Verdict::lost,
       {100.0, 1.0}},
      {"purge step, 1.154",
       {0.0, 0.039446816547483166, 1.0, 100.0},
       kLevel01,
       2,
       1.154,
       Verdict::lost,
       {100.0, 1.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const GrossErrorTest test = testSample(row.observations, row.level);
    ASSERT_GE(test.stepCount, row.step);
    const TestStep& step = test.steps[row.step];
    EXPECT_EQ(bits(step.G), bits(row.G));
    EXPECT_EQ(bits(step.critical), bits(row.G));
    EXPECT_TRUE(step.flagged);
    EXPECT_EQ(test.verdict, row.verdict);
    EXPECT_EQ(flaggedValues(test), row.flagged);
  }
  // In the first test, equality with the 0.05 value flags at 0.05 only.
  const GrossErrorTest test = testSample({0.0, 0.06082878825449167, 1.0}, kLevel01);
  EXPECT_TRUE(test.wholeReaches.at05);
  EXPECT_FALSE(test.wholeReaches.at01);
  EXPECT_EQ(test.verdict, Verdict::noneFlagged);
}

// Values that differ, near 1E-200: their squared differences underflow, so the purged
// sample's variance is 0 and nothing is tested at its size; dividing by its E.Q.M. of 0
// instead would flag and lose the sample.
TEST(GrossErrorTest, APurgedSampleWhoseVarianceUnderflowsIsNotTested) {
  const std::vector<double> observations = {1.0e-200, 1.0000000000000002e-200, 1.0000000000000004e-200, 5.0};
  for (const SignificanceLevel level : {kLevel05, kLevel01}) {
    SCOPED_TRACE(level);
    const GrossErrorTest test = testSample(observations, level);
    ASSERT_EQ(test.stepCount, 2);
    EXPECT_TRUE(test.steps[1].flagged);
    const TestStep& purged = test.steps[2];
    EXPECT_EQ(purged.summary.VAR, 0.0);
    EXPECT_EQ(purged.summary.EQM, 0.0);
    EXPECT_FALSE(purged.tested);
    EXPECT_FALSE(purged.flagged);
    EXPECT_EQ(test.verdict, Verdict::purged);
    EXPECT_EQ(flaggedValues(test), std::vector<double>{5.0});
    EXPECT_NE(test.sorted[2].value, test.sorted[3].value);
  }
}

// Without spread the whole sample is not tested: one step, no candidate.
TEST(GrossErrorTest, AWholeSampleWithoutSpreadHasOneUntestedStep) {
  const GrossErrorTest test = testSample({3.3, 3.3, 3.3, 3.3, 3.3}, kLevel01);
  EXPECT_FALSE(test.wholeReaches.at05);
  EXPECT_FALSE(test.wholeReaches.at01);
  ASSERT_EQ(test.stepCount, 1);
  EXPECT_EQ(test.steps[1].n, 5);
  EXPECT_FALSE(test.steps[1].tested);
  EXPECT_EQ(test.steps[1].critical, 1.749);
  EXPECT_EQ(test.verdict, Verdict::noneFlagged);
}

// Values removed from the small end keep their positions as typed: the flagged list
// runs in the order flagged, first the whole sample's.
TEST(GrossErrorTest, PositionsAsTypedFollowTheRemovedValues) {
  const GrossErrorTest test = testSample({10.0, 10.1, 9.9, 10.0, 12.0, 9.0}, kLevel05);
  ASSERT_EQ(test.flaggedCount, 2);
  EXPECT_EQ(test.flagged[1].position, 5);
  EXPECT_EQ(test.flagged[1].value, 12.0);
  EXPECT_EQ(test.flagged[2].position, 6);
  EXPECT_EQ(test.flagged[2].value, 9.0);
  ASSERT_EQ(test.stepCount, 3);
  EXPECT_EQ(test.steps[3].removed.position, 6);
  // The tie in 10.1, 10.0, 10.0, 9.9 goes to 10.1, typed second.
  EXPECT_EQ(test.steps[3].candidate.position, 2);
  EXPECT_FALSE(test.steps[3].flagged);
}

}  // namespace
}  // namespace testg::stats
