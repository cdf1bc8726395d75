#include "stats/p_value.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "numeric/elementary.h"
#include "numeric/extended.h"
#include "stats/stats.h"

// P(T > t) for Student's t with nu degrees of freedom, in terms of theta =
// atan(t / sqrt(nu)), x = cos²(theta) and s = sin(theta). P(|T| < t) is a finite sum:
//   nu = 2m:      s (a_0 + a_1 x + ... + a_(m-1) x^(m-1)),   a_k = C(2k, k) / 4^k,
//   nu = 2m + 1:  (2/pi) (theta + s sqrt(x) (b_0 + b_1 x + ... + b_(m-1) x^(m-1))),
//                 b_k = 4^k k!² / (2k + 1)!.
// The tail is 1 minus that, which cancels for large t; it is computed directly instead.

namespace testg::stats {

using numeric::Extended;

namespace {

constexpr std::int32_t kLargestHalfDegrees = (kMaxSize - 2) / 2;  // m for the most degrees

constexpr std::uint64_t centralBinomial(std::int32_t k) {
  std::uint64_t c = 1;
  for (std::int32_t i = 1; i <= k; ++i)
    c = c * static_cast<std::uint64_t>(k + i) / static_cast<std::uint64_t>(i);
  return c;
}

// Even nu = 2m. With P(x) = a_0 + ... + a_(m-1) x^(m-1), the partial sum of the series
// of (1 − x)^(-1/2) = 1/s, the tail is 2 P(T > t) = 1 − s P = (1 − (1 − x) P²) / (1 + s P),
// and 1 − (1 − x) P² = x^m R(x) for a polynomial R of degree m − 1 whose coefficients
// r_j = (4 S_(m+j-1) − S_(m+j)) / 4^(m+j), S_k = sum over i + l = k, i, l < m of
// C(2i, i) C(2l, l), are positive: every term is positive and nothing cancels.
struct EvenTailPolynomial {
  std::array<std::uint64_t, kLargestHalfDegrees> numerators{};  // r_j × 4^(m+j)
};

constexpr EvenTailPolynomial evenTailPolynomial(std::size_t m) {
  std::array<std::uint64_t, 2 * kLargestHalfDegrees + 1> S{};
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t l = 0; l < m; ++l) {
      S[i + l] +=
          centralBinomial(static_cast<std::int32_t>(i)) * centralBinomial(static_cast<std::int32_t>(l));
    }
  }
  EvenTailPolynomial R;
  for (std::size_t j = 0; j < m; ++j) R.numerators[j] = 4 * S[m + j - 1] - S[m + j];
  return R;
}

constexpr std::array<EvenTailPolynomial, kLargestHalfDegrees + 1> kEvenTails = [] {
  std::array<EvenTailPolynomial, kLargestHalfDegrees + 1> tails{};
  for (std::int32_t m = 1; m <= kLargestHalfDegrees; ++m)
    tails[static_cast<std::size_t>(m)] = evenTailPolynomial(m);
  return tails;
}();

// R(1) = 1, as 1 − (1 − x) P² is 1 at x = 1: a check on the whole table at compile time.
constexpr bool evenTailsSumToOne() {
  for (std::int32_t m = 1; m <= kLargestHalfDegrees; ++m) {
    // sum of r_j 4^(m+j) × 4^(2m-1-(m+j)) = 4^(2m-1)
    std::uint64_t sum = 0;
    for (std::int32_t j = 0; j < m; ++j) {
      const std::uint64_t r = kEvenTails[static_cast<std::size_t>(m)].numerators[static_cast<std::size_t>(j)];
      if (r == 0 || r >= (std::uint64_t{1} << 62)) return false;
      sum += r << (2 * (m - 1 - j));
    }
    if (sum != std::uint64_t{1} << (2 * (2 * m - 1))) return false;
  }
  return true;
}
static_assert(evenTailsSumToOne());

// value × 2^power, exact for value < 2^63.
Extended dyadic(std::uint64_t value, std::int32_t power) {
  return Extended::fromParts(false, 63 + power, value);
}

Extended power(Extended x, std::int32_t exponent) {
  Extended result = Extended::fromInt(1);
  for (; exponent > 0; exponent >>= 1) {
    if ((exponent & 1) != 0) result = result * x;
    x = x * x;
  }
  return result;
}

Extended evenTail(std::int32_t m, Extended x, Extended s) {
  const Extended one = Extended::fromInt(1);
  Extended P = dyadic(centralBinomial(m - 1), -2 * (m - 1));
  for (std::int32_t k = m - 2; k >= 0; --k) P = dyadic(centralBinomial(k), -2 * k) + x * P;
  const EvenTailPolynomial& table = kEvenTails[static_cast<std::size_t>(m)];
  Extended R = dyadic(table.numerators[static_cast<std::size_t>(m - 1)], -2 * (2 * m - 1));
  for (std::int32_t j = m - 2; j >= 0; --j)
    R = dyadic(table.numerators[static_cast<std::size_t>(j)], -2 * (m + j)) + x * R;
  return power(x, m) * R / (Extended::fromInt(2) * (one + s * P));
}

// A whole number of magnitude below 2^63, exactly.
Extended whole(std::int64_t value) {
  return Extended::fromParts(value < 0, 63, static_cast<std::uint64_t>(value < 0 ? -value : value));
}

// Odd nu = 2m + 1, m ≥ 1, for x < (2m + 1) / (2m + 5), below the mean (2m + 3) / (2m + 6) of
// the beta distribution:
// P(T > t) = I_x(m + 1/2, 1/2) / 2, and I_x(a, b) = x^a (1 − x)^b / (a B(a, b)) × F with
// F the continued fraction 1 / (1 + d_1 / (1 + d_2 / (1 + ...))) of
//   d_(2j+1) = −(a + j)(a + b + j) x / ((a + 2j)(a + 2j + 1)),
//   d_(2j)   = j (b − j) x / ((a + 2j − 1)(a + 2j)),
// that is d_k = u_k x / v_k with whole u_k and v_k. Every d is negative and, below the
// mean, the fraction converges within a few dozen terms. It is evaluated forwards by its
// convergents P_k / Q_k of 1 + d_1 / (1 + ...), after the equivalence that multiplies the
// k-th denominator by v_k: P_k = v_k P_(k-1) + v_(k-1) u_k x P_(k-2), and the same for Q,
// so that no step divides. B(m + 1/2, 1/2) = pi a_m, so
// P(T > t) = sqrt(x)^nu s F / ((2m + 1) pi a_m).
Extended oddTailByFraction(std::int32_t m, Extended x, Extended s) {
  const Extended one = Extended::fromInt(1);
  const Extended tolerance = dyadic(1, -66);
  Extended P0 = one;  // P_(k-2), P_(k-1), and the same for Q
  Extended P1 = one;
  Extended Q0{};
  Extended Q1 = one;
  std::int64_t vBefore = 1;
  auto term = [&](std::int64_t u, std::int64_t v) {
    const Extended a = whole(vBefore * u) * x;
    const Extended b = whole(v);
    const Extended P = b * P1 + a * P0;
    const Extended Q = b * Q1 + a * Q0;
    P0 = P1;
    P1 = P;
    Q0 = Q1;
    Q1 = Q;
    vBefore = v;
  };
  const std::int64_t m2 = 2 * std::int64_t{m};
  Extended F = one;
  // The bound only ends the loop.
  constexpr std::int64_t kMostSteps = 400;
  for (std::int64_t j = 0; j < kMostSteps; ++j) {
    if (j > 0) term(2 * j * (1 - 2 * j), (m2 - 1 + 4 * j) * (m2 + 1 + 4 * j));
    term(-2 * (m2 + 1 + 2 * j) * (m + 1 + j), (m2 + 1 + 4 * j) * (m2 + 3 + 4 * j));
    const Extended next = Q1 / P1;
    const bool settled = abs(next - F) < tolerance * next;
    F = next;
    if (settled) break;
  }
  const Extended front = power(sqrt(x), 2 * m + 1) * s;
  const Extended a_m = dyadic(centralBinomial(m), -2 * m);
  return front * F / (Extended::fromInt(2 * m + 1) * numeric::pi() * a_m);
}

// Odd nu = 2m + 1 from x = (2m + 1) / (2m + 5) up: 1 − P(|T| < t) = (2/pi)(phi − s sqrt(x) B(x))
// with phi = pi/2 − theta = atan(sqrt(x) / s); there phi is at most some 13 times the
// difference: under 4 bits lost.
Extended oddTailByDifference(std::int32_t m, Extended x, Extended s) {
  const Extended one = Extended::fromInt(1);
  const Extended c = sqrt(x);
  Extended B = one;
  for (std::int32_t k = m - 2; k >= 0; --k)
    B = one + Extended::fromInt(2 * k + 2) * x * B / Extended::fromInt(2 * k + 3);
  const Extended phi = numeric::atan(c / s);
  return (phi - s * c * B) / numeric::pi();
}

Extended upperTail(std::int32_t nu, Extended x, Extended s) {
  const std::int32_t m = nu / 2;
  if (nu % 2 == 0) return evenTail(m, x, s);
  // One degree: the Cauchy tail phi / pi, with nothing to subtract.
  if (m == 0) return numeric::atan(sqrt(x) / s) / numeric::pi();
  // Where P(T > t) is at least some 3%: the difference loses under 4 bits, and the fraction
  // is left for smaller tails, where it converges sooner.
  if (x * Extended::fromInt(2 * m + 5) < Extended::fromInt(2 * m + 1)) return oddTailByFraction(m, x, s);
  return oddTailByDifference(m, x, s);
}

}  // namespace

namespace detail {

Extended pValueAtAngle(std::int32_t n, Extended cos2, Extended sin) {
  const Extended p = Extended::fromInt(n) * upperTail(n - 2, cos2, sin);
  const Extended one = Extended::fromInt(1);
  return p < one ? p : one;
}

}  // namespace detail

PValue pValue(std::int32_t n, double G) {
  assert(kMinSize <= n && n <= kMaxSize && G >= 0.0);
  const auto size = static_cast<std::uint32_t>(n);
  // Two observations can both reach G only below G² = (n−1)(n−2) / (2n): from there up
  // the farther extreme's probability is the exact p, below it an upper bound.
  const bool exact = !(numeric::squareDeficit((size - 1) * (size - 2), 2 * size, G) > Extended{});
  // (n−1)² − n G², exactly: cos²(theta) = that / (n−1)², sin(theta) = G sqrt(n) / (n−1).
  const std::uint32_t whole = (size - 1) * (size - 1);
  const Extended deficit = numeric::squareDeficit(whole, size, G);
  if (!(deficit > Extended{})) return {0.0, exact};
  const Extended cos2 = deficit / Extended::fromInt(static_cast<std::int32_t>(whole));
  const Extended sin = Extended::fromDouble(G) * sqrt(Extended::fromInt(n)) / Extended::fromInt(n - 1);
  return {numeric::toDouble(detail::pValueAtAngle(n, cos2, sin)).value, exact};
}

std::optional<PValue> TestStep::p() const {
  if (!tested) return std::nullopt;
  return pValue(n, G);
}

}  // namespace testg::stats
