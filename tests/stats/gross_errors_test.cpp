// The G test's results: what each step computed and decided, where the observations
// stood as typed, the verdict and the estimate. The screens that render them are the
// dialogue's (tests/dialogue/reports_test.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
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

// ---------------------------------------------------------------- verdicts

// What the test makes of one sample at one level: the values flagged, in the order
// flagged (the whole sample's first), the verdict, and for a purged sample its summary,
// the estimate, bit for bit. Expectations from an exact evaluation of the steps
// (rational arithmetic rounded to 64 bits at every operation and to double at every
// store), not from this code.
struct VerdictRow {
  const char* what;
  std::vector<double> observations;
  SignificanceLevel level;
  std::vector<double> flagged;
  Verdict verdict;
  std::optional<SampleSummary> purged;
};

// clang-format off
const VerdictRow kVerdictRows[] = {
    {"road of one cycle", {10.02, 10.05, 9.98, 10.01, 10.5, 9.99}, kLevel05, {10.5}, Verdict::purged,
     SampleSummary{10.01, 0.0007500000000000035, 0.02738612787525837, 0.012247448713915919}},
    // Both extremes 2.0 from M = 10.0: 12.0 is tested and 8.0 inflates E.Q.M.
    {"masking", {10.0, 10.1, 9.9, 10.0, 12.0, 8.0}, kLevel05, {}, Verdict::noneFlagged, std::nullopt},
    {"masking", {10.0, 10.1, 9.9, 10.0, 12.0, 8.0}, kLevel01, {}, Verdict::noneFlagged, std::nullopt},
    // 12.0 at size 6, 9.0 from the small end at size 5; in 10.1, 10.0, 10.0, 9.9 the
    // tie goes to 10.1, which passes. At 0.01 the first G, about 1.86, is below 1.944.
    {"tie inside the purge", {10.0, 10.1, 9.9, 10.0, 12.0, 9.0}, kLevel05, {12.0, 9.0}, Verdict::purged,
     SampleSummary{10.0, 0.006666666666666619, 0.08164965809277232, 0.04082482904638616}},
    {"tie inside the purge", {10.0, 10.1, 9.9, 10.0, 12.0, 9.0}, kLevel01, {}, Verdict::noneFlagged, std::nullopt},
    // 11.0 and 9.0 both exactly 1.0 from M = 10.0: the tie goes to 11.0, then 9.0 is
    // flagged; ten equal values remain.
    {"tie in the whole sample", {10.0, 10.0, 10.0, 10.0, 10.0, 11.0, 10.0, 10.0, 10.0, 10.0, 10.0, 9.0}, kLevel05,
     {11.0, 9.0}, Verdict::purged, SampleSummary{10.0, 0.0, 0.0, 0.0}},
    {"one outlier", {10.0, 10.1, 9.9, 10.0, 11.5, 9.9}, kLevel05, {11.5}, Verdict::purged,
     SampleSummary{9.98, 0.00699999999999995, 0.08366600265340725, 0.03741657386773928}},
    {"one outlier", {10.0, 10.1, 9.9, 10.0, 11.5, 9.9}, kLevel01, {11.5}, Verdict::purged,
     SampleSummary{9.98, 0.00699999999999995, 0.08366600265340725, 0.03741657386773928}},
    // After the smallest is removed, the new smallest is summed first: in the order
    // of the sorted sample M would be 9.976399999999998.
    {"low outlier", {10.27, 10.238, 9.891, 9.581, 9.902, 7.65}, kLevel05, {7.65}, Verdict::purged,
     SampleSummary{9.9764, 0.0809513, 0.2845194193723866, 0.1272409525270854}},
    // At 0.01 the size-3 G lies between the levels: only 30.0 is flagged.
    {"sizes 4 and 3", {10.0, 10.1, 12.0, 30.0}, kLevel05, {30.0, 12.0}, Verdict::lost, std::nullopt},
    {"sizes 4 and 3", {10.0, 10.1, 12.0, 30.0}, kLevel01, {30.0}, Verdict::purged,
     SampleSummary{10.700000000000001, 1.2700000000000002, 1.1269427669584646, 0.6506407098647713}},
    {"size 3 flagged", {10.0, 10.1, 20.0}, kLevel05, {20.0}, Verdict::lost, std::nullopt},
    {"size 3 flagged", {10.0, 10.1, 20.0}, kLevel01, {20.0}, Verdict::lost, std::nullopt},
    {"size 3 tie, G = 1", {10.0, 10.1, 10.2}, kLevel05, {}, Verdict::noneFlagged, std::nullopt},
    // G is exactly 1.153 as a double: equality flags; 1.154 is not reached.
    {"G equal to the critical value", {0.0, 0.06082878825449167, 1.0}, kLevel05, {1.0}, Verdict::lost, std::nullopt},
    {"G equal to the critical value", {0.0, 0.06082878825449167, 1.0}, kLevel01, {}, Verdict::noneFlagged,
     std::nullopt},
    // G is exactly 1.154 as a double: equality flags at level 0.01 as well.
    {"G equal to the 0.01 critical value", {0.0, 0.039446816547483166, 1.0}, kLevel05, {1.0}, Verdict::lost,
     std::nullopt},
    {"G equal to the 0.01 critical value", {0.0, 0.039446816547483166, 1.0}, kLevel01, {1.0}, Verdict::lost,
     std::nullopt},
    {"G just below the critical value", {0.0, 0.0608287882545, 1.0}, kLevel05, {}, Verdict::noneFlagged,
     std::nullopt},
    {"zero spread after a purge", {1.0, 1.0, 1.0, 1.1}, kLevel05, {1.1}, Verdict::purged,
     SampleSummary{1.0, 0.0, 0.0, 0.0}},
    {"zero spread after a purge", {1.0, 1.0, 1.0, 1.1}, kLevel01, {1.1}, Verdict::purged,
     SampleSummary{1.0, 0.0, 0.0, 0.0}},
    {"zero spread", {3.3, 3.3, 3.3, 3.3, 3.3}, kLevel05, {}, Verdict::noneFlagged, std::nullopt},
    {"equal values, inexact mean", {0.1, 0.1, 0.1}, kLevel01, {}, Verdict::noneFlagged, std::nullopt},
    {"every test down to size 3", {10.0, 10.1, 20.0, 200.0, 4000.0}, kLevel05, {4000.0, 200.0, 20.0},
     Verdict::lost, std::nullopt},
    {"every test down to size 3", {10.0, 10.1, 20.0, 200.0, 4000.0}, kLevel01, {4000.0, 200.0, 20.0},
     Verdict::lost, std::nullopt},
    // The purge uses the chosen level's table only: the size-4 G of 1.491 passes 1.492.
    {"purge at level 0.01", {10.0, 10.1, 20.0, 100.0, 1000.0}, kLevel01, {1000.0}, Verdict::purged,
     SampleSummary{35.025, 1898.3358333333333, 43.56989595274854, 21.78494797637427}},
    // -5.0 lies 7.5 from M = 2.5: G 1.4998 reaches 1.463 and 1.492.
    {"mixed signs", {5.0, 5.1, 4.9, -5.0}, kLevel05, {-5.0}, Verdict::purged,
     SampleSummary{5.0, 0.009999999999999929, 0.09999999999999964, 0.05773502691896237}},
    {"mixed signs", {5.0, 5.1, 4.9, -5.0}, kLevel01, {-5.0}, Verdict::purged,
     SampleSummary{5.0, 0.009999999999999929, 0.09999999999999964, 0.05773502691896237}},
    // An observation of 0.0 is flagged, removed and counted like any other.
    {"flagged zero", {2.0, 2.1, 0.0, 2.05, 1.95}, kLevel05, {0.0}, Verdict::purged,
     SampleSummary{2.025, 0.00416666666666667, 0.0645497224367903, 0.03227486121839515}},
    {"flagged zero", {2.0, 2.1, 0.0, 2.05, 1.95}, kLevel01, {0.0}, Verdict::purged,
     SampleSummary{2.025, 0.00416666666666667, 0.0645497224367903, 0.03227486121839515}},
    {"flagged zero in a purged sample", {100.0, 10.0, 10.1, 9.9, 10.0, 0.0}, kLevel05, {100.0, 0.0},
     Verdict::purged, SampleSummary{10.0, 0.006666666666666619, 0.08164965809277232, 0.04082482904638616}},
    {"flagged zero in a purged sample", {100.0, 10.0, 10.1, 9.9, 10.0, 0.0}, kLevel01, {100.0, 0.0},
     Verdict::purged, SampleSummary{10.0, 0.006666666666666619, 0.08164965809277232, 0.04082482904638616}},
};
// clang-format on

// Each row: the values flagged, the verdict and the estimate. Nothing flagged, the
// estimate is the whole sample's; a lost sample has none; a purged one is the sample
// left, its summary bit for bit.
TEST(GrossErrorTest, VerdictsAndEstimates) {
  for (const VerdictRow& row : kVerdictRows) {
    SCOPED_TRACE(std::string(row.what) + (row.level == kLevel01 ? " at 0.01" : " at 0.05"));
    const GrossErrorTest test = testSample(row.observations, row.level);
    ASSERT_FALSE(test.overflow);
    EXPECT_EQ(flaggedValues(test), row.flagged);
    EXPECT_EQ(test.verdict, row.verdict);
    const std::optional<Estimate> estimate = test.estimate();
    if (row.verdict == Verdict::lost) {
      EXPECT_FALSE(estimate.has_value());
      continue;
    }
    ASSERT_TRUE(estimate.has_value());
    EXPECT_EQ(estimate->n, test.N - static_cast<std::int32_t>(row.flagged.size()));
    const SampleSummary expected = row.purged.value_or(computeSummary(row.observations).summary);
    const SampleSummary& s = estimate->summary;
    EXPECT_EQ(bits(s.M), bits(expected.M)) << s.M;
    EXPECT_EQ(bits(s.VAR), bits(expected.VAR)) << s.VAR;
    EXPECT_EQ(bits(s.EQM), bits(expected.EQM)) << s.EQM;
    EXPECT_EQ(bits(s.EQMM), bits(expected.EQMM)) << s.EQMM;
  }
}

// Both orders of every row's sample: the typed order as typed, the sorted order the same
// observations in descending order, equal values in the order typed (so the first typed
// of equal largest values is the largest extreme, the last typed of equal smallest the
// smallest).
TEST(GrossErrorTest, TheTypedAndTheSortedOrder) {
  for (const VerdictRow& row : kVerdictRows) {
    SCOPED_TRACE(row.what);
    const GrossErrorTest test = testSample(row.observations, row.level);
    ASSERT_EQ(test.N, static_cast<std::int32_t>(row.observations.size()));
    std::vector<bool> seen(row.observations.size() + 1, false);
    for (std::int32_t i = 1; i <= test.N; ++i) {
      EXPECT_EQ(test.typed[i].position, i);
      EXPECT_EQ(bits(test.typed[i].value), bits(row.observations[static_cast<std::size_t>(i - 1)]));
      const Observation& sorted = test.sorted[i];
      ASSERT_GE(sorted.position, 1);
      ASSERT_LE(sorted.position, test.N);
      EXPECT_FALSE(seen[static_cast<std::size_t>(sorted.position)])
          << "position " << sorted.position << " twice";
      seen[static_cast<std::size_t>(sorted.position)] = true;
      EXPECT_EQ(bits(sorted.value), bits(test.typed[sorted.position].value));
      if (i > 1) {
        const Observation& above = test.sorted[i - 1];
        EXPECT_GE(above.value, sorted.value) << i;
        if (above.value == sorted.value) {
          EXPECT_LT(above.position, sorted.position) << i;
        }
      }
    }
  }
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
