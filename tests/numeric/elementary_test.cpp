// pi, atan and the exact square deficit: each against values worked out apart from the
// program (pi and atan with five hundred digits by tools/p_value_reference.py's series,
// the deficits in exact integers).

#include "numeric/elementary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/extended.h"
#include "numeric/uint128.h"

namespace testg::numeric {
namespace {

using detail::multiply64To128;
using detail::subtract128;
using detail::Uint128;

// The distance of a from b in units of b's last place, for finite nonzero values of one
// sign and exponent.
std::uint64_t unitsApart(Extended a, Extended b) {
  EXPECT_EQ(a.exponent(), b.exponent());
  return a.significand() > b.significand() ? a.significand() - b.significand()
                                           : b.significand() - a.significand();
}

TEST(Elementary, PiAndAtanAgreeWithTheirLongSeries) {
  struct Row {
    double y;
    std::int32_t exponent;
    std::uint64_t significand;  // atan(y) rounded to 64 bits
  };
  // Around each point where the reduction changes (1/8, tan(pi/8), 1) and far from it.
  constexpr Row kRows[] = {
      {0.125, -4, 0xFEADD4D5617B6E33}, {0.5, -2, 0xED63382B0DDA7B45},
      {1.0, -1, 0xC90FDAA22168C235},   {2.0, 0, 0x8DB70C975DF22363},
      {0.1, -4, 0xCC1F141716626502},   {1e-10, -34, 0xDBE6FECEBDEDD800},
      {3.0e10, 0, 0xC90FDAA20F15824E}, {0.41421356237309503, -2, 0xC90FDAA22168C071},
      {7.75, 0, 0xB8A2F56104451C05},   {0.13, -3, 0x8460AAAA4EE41C57},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.y);
    const Extended expected = Extended::fromParts(false, row.exponent, row.significand);
    EXPECT_LE(unitsApart(atan(Extended::fromDouble(row.y)), expected), 2U);
    // atan is odd.
    EXPECT_LE(unitsApart(-atan(Extended::fromDouble(-row.y)), expected), 2U);
  }
  // pi = 4 atan(1), rounded once.
  EXPECT_EQ(pi(), Extended::fromParts(false, 1, 0xC90FDAA22168C235));
  const Extended infinity = Extended::infinity(false);
  EXPECT_EQ(atan(infinity) * Extended::fromInt(2), pi());
  EXPECT_EQ(atan(-infinity) * Extended::fromInt(-2), pi());
  EXPECT_EQ(atan(Extended::zero(true)).negative(), true);
  EXPECT_EQ(atan(Extended::fromDouble(std::numeric_limits<double>::quiet_NaN())).kind(), Extended::Kind::nan);
}

// whole − scale × g² where it cancels to a few bits, checked against the same difference
// in exact 128-bit integers: g = k × 2^-50 near sqrt(whole / scale).
TEST(Elementary, SquareDeficitIsExactWhereItCancels) {
  struct Row {
    std::uint32_t whole;
    std::uint32_t scale;
    double g;
  };
  const double largest25 = std::nextafter(4.8, 0.0);  // the largest G of 25 observations is 24/5
  constexpr Row kRows[] = {
      {576, 25, 4.8},
      {576, 25, 0.0},
      {4, 3, 1.1547005383792515},
      {4, 3, 1.1547005383792517},
      {100, 4, 5.0},
      {100, 4, 4.999999999999999},
  };
  auto check = [](std::uint32_t whole, std::uint32_t scale, double g) {
    SCOPED_TRACE(g);
    // g ∈ [4, 8) or [1, 2), exactly k × 2^-50 or k × 2^-52; the difference at weight 2^-100 or 2^-104.
    const int fractionBits = g >= 4.0 ? 50 : 52;
    const auto k = static_cast<std::uint64_t>(std::ldexp(g, fractionBits));
    const Uint128 square = multiply64To128(k, k);
    Uint128 scaled{};
    for (std::uint32_t i = 0; i < scale; ++i) scaled = detail::add128(scaled, square);
    const Uint128 wholeScaled = detail::shiftLeft128(Uint128{0, whole}, 2 * fractionBits);
    const bool negative = wholeScaled < scaled;
    const Uint128 magnitude = negative ? subtract128(scaled, wholeScaled) : subtract128(wholeScaled, scaled);
    ASSERT_EQ(magnitude.high, 0U) << "the rows are chosen to cancel to 64 bits";
    const Extended expected = Extended::fromParts(negative, 63 - 2 * fractionBits, magnitude.low);
    EXPECT_EQ(squareDeficit(whole, scale, g), expected);
  };
  for (const Row& row : kRows) {
    if (row.g != 0.0) check(row.whole, row.scale, row.g);
  }
  check(576, 25, largest25);
  EXPECT_EQ(squareDeficit(576, 25, 0.0), Extended::fromInt(576));
  // Far apart: the smaller term decides only the rounding's direction.
  EXPECT_EQ(squareDeficit(576, 25, 1e-300), Extended::fromInt(576));
  EXPECT_EQ(squareDeficit(576, 25, std::ldexp(1.0, 600)), -Extended::fromParts(false, 1263, 25));
  EXPECT_EQ(squareDeficit(576, 25, std::numeric_limits<double>::infinity()), -Extended::infinity(false));
  // 1 − 2^70 lies below half a unit (2^5) from −2^70: rounded once, to −2^70.
  EXPECT_EQ(squareDeficit(1, 1, std::ldexp(1.0, 35)), -Extended::fromParts(false, 70 + 63, 1));
}

}  // namespace
}  // namespace testg::numeric
