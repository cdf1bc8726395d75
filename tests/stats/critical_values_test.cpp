// The table of critical values against the exact one-sided critical values of G, which
// this test computes from Student's t: each entry lies within 0.0011 of its exact value,
// as the manual says. The table is the system's own, not a rounding of the exact
// values, so it is checked against them within that bound and not digit for digit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "stats/stats.h"

namespace testg::stats {
namespace {

// The regularized incomplete beta function I_x(a, b), by its continued fraction (with
// the modified Lentz method), for 0 < x < 1; where the fraction converges slowly, from
// I_x(a, b) = 1 - I_{1-x}(b, a).
double incompleteBeta(double a, double b, double x) {
  if (x > (a + 1.0) / (a + b + 2.0)) return 1.0 - incompleteBeta(b, a, 1.0 - x);
  constexpr double kTiny = 1e-300;
  constexpr double kEpsilon = 1e-15;
  const auto guarded = [](double v) { return std::fabs(v) < kTiny ? kTiny : v; };
  double c = 1.0;
  double d = 1.0 / guarded(1.0 - (a + b) * x / (a + 1.0));
  double fraction = d;
  for (int m = 1; m <= 1000; ++m) {
    // The even term, then the odd one.
    const double even = m * (b - m) * x / ((a + 2.0 * m - 1.0) * (a + 2.0 * m));
    d = 1.0 / guarded(1.0 + even * d);
    c = guarded(1.0 + even / c);
    fraction *= d * c;
    const double odd = -(a + m) * (a + b + m) * x / ((a + 2.0 * m) * (a + 2.0 * m + 1.0));
    d = 1.0 / guarded(1.0 + odd * d);
    c = guarded(1.0 + odd / c);
    const double step = d * c;
    fraction *= step;
    if (std::fabs(step - 1.0) < kEpsilon) break;
  }
  const double logFront =
      std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
  return std::exp(logFront) * fraction / a;
}

// P(T > t) for Student's t with `df` degrees of freedom, t ≥ 0.
double upperTail(double t, double df) { return 0.5 * incompleteBeta(df / 2.0, 0.5, df / (df + t * t)); }

// The t with P(T > t) = p, by bisection: the tail falls as t grows.
double upperQuantile(double p, double df) {
  double low = 0.0;
  double high = 1.0e4;
  for (int i = 0; i < 200; ++i) {
    const double middle = (low + high) / 2.0;
    (upperTail(middle, df) > p ? low : high) = middle;
  }
  return (low + high) / 2.0;
}

// The exact critical value of G for n observations at level alpha, one-sided: from the
// upper alpha/n point t of Student's t with n - 2 degrees of freedom,
// G = (n - 1) / sqrt(n) * sqrt(t² / (n - 2 + t²)).
double exactCriticalValue(std::int32_t n, double alpha) {
  const double df = n - 2.0;
  const double t = upperQuantile(alpha / n, df);
  return (n - 1.0) / std::sqrt(static_cast<double>(n)) * std::sqrt(t * t / (df + t * t));
}

// The tables are constant data, complete when the program starts.
static_assert(kCriticalValues.level05[kMinSize] == 1.153 && kCriticalValues.level01[kMaxSize] == 3.009);

// The exact values that the manual quotes beside their entries.
TEST(CriticalValues, TheExactValuesQuotedByTheManual) {
  EXPECT_NEAR(exactCriticalValue(5, 0.05), 1.67139, 0.000005);
  EXPECT_NEAR(exactCriticalValue(11, 0.01), 2.48428, 0.000005);
  EXPECT_NEAR(exactCriticalValue(15, 0.05), 2.40904, 0.000005);
  // Three observations: t with one degree of freedom is tan(pi (1/2 - p)).
  const double t = std::tan(std::numbers::pi * (0.5 - 0.05 / 3.0));
  EXPECT_NEAR(exactCriticalValue(3, 0.05), 2.0 / std::sqrt(3.0) * std::sqrt(t * t / (1.0 + t * t)), 1e-9);
}

TEST(CriticalValues, EveryEntryLiesWithinItsBoundOfTheExactValue) {
  constexpr double kBound = 0.0011;
  for (std::int32_t n = kMinSize; n <= kMaxSize; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(kCriticalValues.forLevel(kLevel05)[n], exactCriticalValue(n, 0.05), kBound);
    EXPECT_NEAR(kCriticalValues.forLevel(kLevel01)[n], exactCriticalValue(n, 0.01), kBound);
  }
}

// Two computations of the same tail meet: the exact p-value at this test's critical
// value of each level is that level (from 15 observations at 0.05 and 20 at 0.01 on,
// the critical value lies below the bound from which the p-value is exact: both are
// then the same upper bound).
TEST(CriticalValues, TheExactPValueAtEachExactCriticalValueIsItsLevel) {
  for (std::int32_t n = kMinSize; n <= kMaxSize; ++n) {
    SCOPED_TRACE(n);
    for (const double alpha : {0.05, 0.01}) {
      const PValue p = pValue(n, exactCriticalValue(n, alpha));
      EXPECT_NEAR(p.value, alpha, alpha * 1e-9);
    }
  }
}

}  // namespace
}  // namespace testg::stats
