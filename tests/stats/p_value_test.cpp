// The p-value of the G test against tools/p_value_reference.py, which computes the
// textbook closed forms with five hundred digits: on every case the double is one of
// the two doubles around the exact value, and the exact-or-bound flag is the
// reference's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/extended.h"
#include "stats/p_value.h"
#include "stats/stats.h"
#include "stats_test_support.h"

namespace testg::stats {
namespace {

using numeric::Extended;
using testing::bits;
using testing::testSample;

struct ReferenceCase {
  std::string kind;  // "g": at a double G; "angle": at a value of cos²(theta)
  std::string what;  // the kind of case, as the reference names it
  std::int32_t n = 0;
  double at = 0.0;  // G or cos²(theta)
  double nearest = 0.0;
  double other = 0.0;  // on the exact value's other side of `nearest`
  bool exact = false;
};

double fromHex(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::vector<ReferenceCase> readReference() {
  std::ifstream file(TESTG_P_VALUE_REFERENCE);
  std::vector<ReferenceCase> cases;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    ReferenceCase c;
    std::string at;
    std::string nearest;
    std::string other;
    int exact = 0;
    fields >> c.kind >> c.what >> c.n >> at >> nearest >> other;
    if (c.kind == "g") fields >> exact;
    c.at = fromHex(at);
    c.nearest = fromHex(nearest);
    c.other = fromHex(other);
    c.exact = exact != 0;
    cases.push_back(c);
  }
  return cases;
}

bool withinOneUnit(double value, const ReferenceCase& c) {
  return bits(value) == bits(c.nearest) || bits(value) == bits(c.other);
}

TEST(PValue, WithinOneUnitOfTheReferenceAtEveryCase) {
  const std::vector<ReferenceCase> cases = readReference();
  // Each size has each named case, and the subnormal range is reached.
  std::map<std::string, std::int32_t> sizesWith;
  std::int32_t nearestCount = 0;
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.what + " n=" + std::to_string(c.n) + " at " + std::to_string(c.at));
    double value = 0.0;
    if (c.kind == "g") {
      const PValue p = pValue(c.n, c.at);
      value = p.value;
      EXPECT_EQ(p.exact, c.exact);
    } else {
      const Extended cos2 = Extended::fromDouble(c.at);
      const Extended sin = sqrt(Extended::fromInt(1) - cos2);
      value = numeric::toDouble(detail::pValueAtAngle(c.n, cos2, sin)).value;
    }
    EXPECT_TRUE(withinOneUnit(value, c)) << std::hexfloat << value << " against " << c.nearest;
    if (bits(value) == bits(c.nearest)) ++nearestCount;
    ++sizesWith[c.what];
  }
  for (const char* what : {"critical-0.05", "critical-0.01", "below-exactness", "exactness", "below-largest",
                           "largest", "zero"}) {
    EXPECT_EQ(sizesWith[what], kMaxSize - kMinSize + 1) << what;
  }
  EXPECT_GT(sizesWith["subnormal"], 0);
  EXPECT_GT(sizesWith["sweep"], 0);
  // For reading: how often the double is the nearest one.
  std::cout << nearestCount << " of " << cases.size() << " p-values are the nearest double\n";
}

// Where the G test has a case the reference does not: the ends of the range and the
// step without a candidate.
TEST(PValue, TheEndsOfTheRangeAndTheUntestedStep) {
  for (std::int32_t n = kMinSize; n <= kMaxSize; ++n) {
    SCOPED_TRACE(n);
    // G = 0 is the centre of the distribution: n/2 capped at 1.
    EXPECT_EQ(pValue(n, 0.0).value, 1.0);
    EXPECT_FALSE(pValue(n, 0.0).exact);
    // Beyond the largest possible G the deficit is negative: 0, and exact.
    const double beyond = 2.0 * (n - 1) / std::sqrt(static_cast<double>(n));
    EXPECT_EQ(bits(pValue(n, beyond).value), bits(0.0));
    EXPECT_TRUE(pValue(n, beyond).exact);
  }
  // A sample without spread is not tested: its step carries no p-value.
  const GrossErrorTest flat = testSample({5.0, 5.0, 5.0, 5.0}, kLevel05);
  ASSERT_FALSE(flat.wholeSample().tested);
  EXPECT_FALSE(flat.wholeSample().p().has_value());
}

// Every tested step carries the p-value of its own size and G, and a step is flagged
// where its p-value is about the level or below (the table's values are rounded).
TEST(PValue, EachTestedStepCarriesItsOwn) {
  const GrossErrorTest test =
      testSample({10.0, 10.1, 9.9, 10.0, 10.05, 9.95, 10.02, 9.98, 15.0, 12.0}, kLevel05);
  ASSERT_GE(test.stepCount, 2);
  for (std::int32_t i = 1; i <= test.stepCount; ++i) {
    const TestStep& step = test.steps[i];
    SCOPED_TRACE(i);
    ASSERT_TRUE(step.tested);
    const std::optional<PValue> p = step.p();
    ASSERT_TRUE(p.has_value());
    const PValue own = pValue(step.n, step.G);
    EXPECT_EQ(bits(p->value), bits(own.value));
    EXPECT_EQ(p->exact, own.exact);
    EXPECT_TRUE(step.flagged ? p->value < 0.06 : p->value > 0.04) << p->value;
  }
}

}  // namespace
}  // namespace testg::stats
