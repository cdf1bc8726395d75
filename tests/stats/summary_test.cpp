#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "stats/stats.h"
#include "stats_test_support.h"

namespace testg::stats {
namespace {

using testing::bits;

struct SummaryCase {
  std::vector<double> observations;
  SampleSummary expected;
};

// Every figure compared bit for bit. 9.895 ... is the sample where evaluating in
// double precision instead gives VAR 0.10689970000000004 and E.Q.M.M.
// 0.14621880863965483; the road sample is the one of a whole cycle.
const SummaryCase kSummaryCases[] = {
    {{1.0, 2.0, 3.0, 4.0}, {2.5, 1.6666666666666667, 1.2909944487358056, 0.6454972243679028}},
    {{5.0, 5.0, 5.0}, {5.0, 0.0, 0.0, 0.0}},
    {{0.1, 0.1, 0.1},
     {0.10000000000000002, 2.8888949165808538e-34, 1.6996749443881478e-17, 9.813077866773593e-18}},
    {{9.895, 9.548, 10.321, 9.594, 10.083},
     {9.8882, 0.10689970000000003, 0.3269551957073018, 0.14621880863965486}},
    {{10.02, 10.05, 9.98, 10.01, 10.5, 9.99},
     {10.091666666666667, 0.04061666666666665, 0.20153577019146415, 0.0822766336479832}},
    // Negative values are summed like any others.
    {{-1.0, -2.0, -3.0, -4.0}, {-2.5, 1.6666666666666667, 1.2909944487358056, 0.6454972243679028}},
};

TEST(ComputeSummary, GivesTheStoredBitsOfEachStep) {
  for (const SummaryCase& c : kSummaryCases) {
    const SummaryResult result = computeSummary(c.observations);
    EXPECT_FALSE(result.overflow);
    const SampleSummary& s = result.summary;
    SCOPED_TRACE(::testing::PrintToString(c.observations));
    EXPECT_EQ(bits(s.M), bits(c.expected.M)) << s.M;
    EXPECT_EQ(bits(s.VAR), bits(c.expected.VAR)) << s.VAR;
    EXPECT_EQ(bits(s.EQM), bits(c.expected.EQM)) << s.EQM;
    EXPECT_EQ(bits(s.EQMM), bits(c.expected.EQMM)) << s.EQMM;
  }
}

// A partial sum (1E308 + 1E308) or a partial sum of squares ((1E200 - M)²) beyond the
// double range is a condition of the result; values just inside the range are not.
TEST(ComputeSummary, AStoreBeyondTheDoubleRangeIsACondition) {
  struct Row {
    std::vector<double> observations;
    bool overflow;
  };
  const Row rows[] = {
      {{1.0e200, 0.0, 0.0}, true},      {{1.0e308, 1.0e308, 0.0}, true},  {{1.0e154, 0.0, 0.0}, false},
      {{1.0e308, -1.0e308, 0.0}, true}, {{1.0e150, 1.0e150, 0.0}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.observations));
    EXPECT_EQ(computeSummary(row.observations).overflow, row.overflow);
  }
}

}  // namespace
}  // namespace testg::stats
