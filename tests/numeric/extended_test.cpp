// Hard cases of Extended, each with its exact expected result (worked out with exact
// rational arithmetic); on x87 hosts each row is also checked against the hardware.

#include "numeric/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/x87.h"

namespace testg::numeric {
namespace {

using testing::ExtendedBits;
using testing::fitsHardware;
using testing::fromHardware;
using testing::kHardwareExtended;
using testing::toHardware;

// The top bit of a 64-bit significand. With the scale used by P it stands for 1.0 at exponent 0,
// so kTop + 1 is the next value up, 1 + 2^-63, and ~0 is the last one below 2. Most rows state
// their distance from a tie in these terms.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
constexpr double kInf = std::numeric_limits<double>::infinity();

// ±sig × 2^(exponent − 63)
Extended P(bool negative, std::int32_t exponent, std::uint64_t sig) {
  // A significand without its top bit set is normalised here, which lowers the exponent: exponent
  // 10 with significand 1 is 2^(10 - 63), the same value as exponent -53 with kTop.
  return Extended::fromParts(negative, exponent, sig);
}
Extended D(double value) { return Extended::fromDouble(value); }
// The expected result of every invalid operation in the tables. Its sign bit is set, unlike that
// of payloadNaN, so the rows also tell apart the signs of the two NaNs.
Extended x87DefaultNaN() { return D(std::bit_cast<double>(std::uint64_t{0xFFF8000000000000})); }
// A positive quiet NaN with a payload, so that a result shows which NaN it carries.
Extended payloadNaN() { return D(std::bit_cast<double>(std::uint64_t{0x7FF8000000000001})); }

struct BinaryRow {
  const char* what;
  // One of + - * / or s for the square root, as apply reads it.
  char op;
  // Square root rows leave b as {}, because apply ignores the second operand for s.
  Extended a, b, expected;
};

// One operation on the emulation or, with long double, on the x87 hardware.
template <typename T>
T apply(char op, T a, T b) {
  using std::sqrt;
  switch (op) {
    case '+':
      return a + b;
    case '-':
      return a - b;
    case '*':
      return a * b;
    case '/':
      return a / b;
    case 's':
      // Left unqualified on purpose: for long double the using-declaration supplies std::sqrt,
      // while for Extended argument-dependent lookup finds the one in its own namespace.
      return sqrt(a);
    default:
      // A mistyped operator must fail the row by itself, since the value returned below could
      // happen to equal the expected one.
      ADD_FAILURE() << "no operation " << op;
      return a;
  }
}

// Tests the emulation against the table first, then the table against the hardware where there is
// one. A wrong expectation thus shows up as a separate failure with its own message.
void checkRow(const BinaryRow& row) {
  SCOPED_TRACE(row.what);
  const Extended result = apply(row.op, row.a, row.b);
  // Compared through ExtendedBits because == on Extended takes -0 and +0 as equal and a NaN as
  // unequal to itself, so it could neither check the sign of a zero nor accept an expected NaN.
  EXPECT_EQ(ExtendedBits(result), ExtendedBits(row.expected));
  // This function is not a template, so the branch has to compile on every host, even where it is
  // discarded.
  if constexpr (kHardwareExtended) {
    // The result has to fit as well as the operands: 2^16000 times 1.5 × 2^16000 starts from two
    // values the x87 can hold, but exponent 32000 is beyond it, and the hardware could not confirm
    // the row.
    if (fitsHardware(row.a) && fitsHardware(row.b) && fitsHardware(row.expected)) {
      const auto hardware = fromHardware(apply<long double>(row.op, toHardware(row.a), toHardware(row.b)));
      // Fatal because the next line dereferences the optional. It leaves only checkRow, so the
      // caller's loop still goes on to the remaining rows.
      ASSERT_TRUE(hardware.has_value());
      EXPECT_EQ(*hardware, ExtendedBits(row.expected)) << "the expectation disagrees with x87";
    }
  }
}

// Next to 1.0 the spacing is 2^-63 above and 2^-64 below, so the ties are at 2^-64 when adding and
// at 2^-65 when subtracting. 1 + 2^-64 stays at kTop, which is even, while kTop + 1 is odd and
// goes up to kTop + 2. 1 - 2^-65 returns to 1, and taking away slightly more gives all ones at
// exponent -1.
TEST(Extended, AdditionAndSubtractionRoundOnceToNearestEven) {
  // In the row that cancels leading bits, both operands are counted in units of 2^(4 - 63): twice
  // 0x8123456789ABCDEF less 2^64 - 1 is 0x02468ACF13579BDF. Its six leading zeros are shifted out,
  // which gives 0x91A2B3C4D5E6F7C0 and lowers the exponent from 4 to -2.
  const BinaryRow rows[] = {
      {"tie at 64 bits, even below", '+', P(0, 0, kTop), P(0, -64, kTop), P(0, 0, kTop)},
      {"tie at 64 bits, odd below", '+', P(0, 0, kTop + 1), P(0, -64, kTop), P(0, 0, kTop + 2)},
      {"just above the tie, gap 64", '+', P(0, 0, kTop), P(0, -64, kTop + 1), P(0, 0, kTop + 1)},
      {"gap of 200 bits", '+', P(0, 0, kTop), P(0, -200, kTop), P(0, 0, kTop)},
      {"tie below 1 rounds back to 1", '-', P(0, 0, kTop), P(0, -65, kTop), P(0, 0, kTop)},
      {"lost bits below the tie decide", '-', P(0, 0, kTop), P(0, -65, kTop + 1),
       P(0, -1, ~std::uint64_t{0})},
      {"gap of 200 bits, subtracted", '-', P(0, 0, kTop + 1), P(0, -200, kTop), P(0, 0, kTop + 1)},
      {"cancellation to one bit", '-', P(0, 0, kTop + 1), P(0, 0, kTop), P(0, -63, kTop)},
      {"carry out of the top bit", '+', P(0, 0, ~std::uint64_t{0}), P(0, -63, kTop), P(0, 1, kTop)},
      {"cancellation of the leading bits", '-', P(0, 5, 0x8123456789ABCDEF), P(0, 4, ~std::uint64_t{0}),
       P(0, -2, 0x91A2B3C4D5E6F7C0)},
      {"x - x is +0", '-', P(1, 5, 0x8123456789ABCDEF), P(1, 5, 0x8123456789ABCDEF), D(0.0)},
      {"-x + x is +0", '+', P(1, 5, 0x8123456789ABCDEF), P(0, 5, 0x8123456789ABCDEF), D(0.0)},
      {"-0 + -0 is -0", '+', D(-0.0), D(-0.0), D(-0.0)},
      {"-0 - +0 is -0", '-', D(-0.0), D(0.0), D(-0.0)},
      {"+0 + -0 is +0", '+', D(0.0), D(-0.0), D(0.0)},
      {"x + 0 is x", '+', P(1, -7, 0xFEDCBA9876543210), D(0.0), P(1, -7, 0xFEDCBA9876543210)},
      {"inf + 1", '+', D(kInf), D(1.0), D(kInf)},
      {"inf - inf is invalid", '-', D(kInf), D(kInf), x87DefaultNaN()},
      {"inf + -inf is invalid", '+', D(kInf), D(-kInf), x87DefaultNaN()},
      {"NaN + 1 is the NaN", '+', payloadNaN(), D(1.0), payloadNaN()},
      {"1 + NaN is the NaN", '+', D(1.0), payloadNaN(), payloadNaN()},
      {"NaN - 1 is the NaN", '-', payloadNaN(), D(1.0), payloadNaN()},
      {"1 - NaN is the NaN, its sign kept", '-', D(1.0), payloadNaN(), payloadNaN()},
      {"inf + NaN is the NaN", '+', D(kInf), payloadNaN(), payloadNaN()},
      {"of two NaNs the larger significand", '+', x87DefaultNaN(), payloadNaN(), payloadNaN()},
      {"of two NaNs the larger significand, either side", '-', payloadNaN(), x87DefaultNaN(), payloadNaN()},
  };
  for (const BinaryRow& row : rows) checkRow(row);
}

// kTop + 2^31 is 1 + 2^-32, whose square is 1 + 2^-31 + 2^-64. The last term is half a unit, a tie
// that stays at the even 0x8000000100000000. One more unit in one factor makes the excess just
// over one and a half units, so the result ends in 2.
TEST(Extended, MultiplicationAndDivisionRoundOnceToNearestEven) {
  // The rows with exponents near ±16000 show that Extended keeps a wider exponent range than the
  // x87: their results are finite and nonzero where the hardware format has no room for them.
  const BinaryRow rows[] = {
      {"square is a tie, stays even", '*', P(0, 0, kTop + (1u << 31)), P(0, 0, kTop + (1u << 31)),
       P(0, 0, 0x8000000100000000)},
      {"just above the tie", '*', P(0, 0, kTop + (1u << 31)), P(0, 0, kTop + (1u << 31) + 1),
       P(0, 0, 0x8000000100000002)},
      {"beyond the x87 range, no overflow", '*', P(1, 16000, kTop), P(0, 16000, 0xC000000000000000),
       P(1, 32000, 0xC000000000000000)},
      {"below the x87 range, no underflow", '*', P(0, -16000, kTop), P(0, -16000, kTop), P(0, -32000, kTop)},
      {"-0 * 3", '*', D(-0.0), D(3.0), D(-0.0)},
      {"-2 * inf", '*', D(-2.0), D(kInf), D(-kInf)},
      {"0 * inf is invalid", '*', D(0.0), D(kInf), x87DefaultNaN()},
      {"1 / 3", '/', D(1.0), D(3.0), P(0, -2, 0xAAAAAAAAAAAAAAAB)},
      {"10 / 7", '/', D(10.0), D(7.0), P(0, 0, 0xB6DB6DB6DB6DB6DB)},
      // The quotient's bits after the 64 kept are 1000…0 and only the remainder shows
      // that it lies above the tie.
      {"remainder decides a near tie", '/', P(0, 0, 0xEFD1AAC64F6B7F7F), P(0, 0, 0xE6B09F18D8F16ADF),
       P(0, 0, 0x8510BA1747019771)},
      {"beyond the x87 range", '/', P(1, 16000, kTop), P(0, -16000, 0xC000000000000000),
       P(1, 31999, 0xAAAAAAAAAAAAAAAB)},
      {"1 / -0", '/', D(1.0), D(-0.0), D(-kInf)},
      {"-1 / 0", '/', D(-1.0), D(0.0), D(-kInf)},
      {"-0 / 5", '/', D(-0.0), D(5.0), D(-0.0)},
      {"5 / inf", '/', D(5.0), D(kInf), D(0.0)},
      {"0 / 0 is invalid", '/', D(0.0), D(0.0), x87DefaultNaN()},
      {"inf / inf is invalid", '/', D(kInf), D(-kInf), x87DefaultNaN()},
      {"NaN * 2 is the NaN", '*', payloadNaN(), D(2.0), payloadNaN()},
      {"0 * NaN is the NaN", '*', D(0.0), payloadNaN(), payloadNaN()},
      {"NaN / 0 is the NaN", '/', payloadNaN(), D(0.0), payloadNaN()},
      {"2 / NaN is the NaN", '/', D(2.0), payloadNaN(), payloadNaN()},
  };
  for (const BinaryRow& row : rows) checkRow(row);
}

// An odd exponent leaves a factor of two under the root: 2^-1075 is 2 × 2^-1076, so its root has
// the significand of sqrt 2 at exponent -538. Likewise 1.5 × 2^-16000 repeats the significand of
// sqrt 1.5 at exponent -8000.
TEST(Extended, SquareRootRoundsOnceToNearestEven) {
  const BinaryRow rows[] = {
      {"sqrt 2", 's', D(2.0), {}, P(0, 0, 0xB504F333F9DE6484)},
      {"sqrt 1.5", 's', D(1.5), {}, P(0, 0, 0x9CC470A0490973E8)},
      {"sqrt 3", 's', D(3.0), {}, P(0, 0, 0xDDB3D742C265539E)},
      {"sqrt 4", 's', D(4.0), {}, D(2.0)},
      // The root's bits after the 64 kept are 1000…0 and only the remainder shows that
      // it lies above the tie.
      {"remainder decides a near tie", 's', P(0, 63, 0xA68B94DAD6A4F2CB), {}, P(0, 31, 0xCE7BDDC6D1AF94E5)},
      {"odd exponent far down", 's', P(0, -1075, kTop), {}, P(0, -538, 0xB504F333F9DE6484)},
      {"beyond the x87 range", 's', P(0, -16000, 0xC000000000000000), {}, P(0, -8000, 0x9CC470A0490973E8)},
      {"sqrt -0 is -0", 's', D(-0.0), {}, D(-0.0)},
      {"sqrt inf", 's', D(kInf), {}, D(kInf)},
      {"sqrt -1 is invalid", 's', D(-1.0), {}, x87DefaultNaN()},
      {"sqrt NaN is the NaN", 's', payloadNaN(), {}, payloadNaN()},
  };
  for (const BinaryRow& row : rows) checkRow(row);
}

// Widening loses nothing, but subnormal doubles come out normalised: the pattern 3 is 3 × 2^-1074,
// or 1.5 × 2^-1073, hence significand 0xC000000000000000 at exponent -1073. The smallest int is
// written as a subtraction because 2147483648 does not fit an int.
TEST(Extended, ConversionsAreExact) {
  const struct {
    const char* what;
    Extended value, expected;
  } rows[] = {
      {"1.0", D(1.0), P(0, 0, kTop)},
      {"0.1", D(0.1), P(0, -4, 0xCCCCCCCCCCCCD000)},
      {"largest double", D(std::numeric_limits<double>::max()), P(0, 1023, 0xFFFFFFFFFFFFF800)},
      {"smallest subnormal double", D(std::numeric_limits<double>::denorm_min()), P(0, -1074, kTop)},
      {"subnormal 3 x 2^-1074", D(std::bit_cast<double>(std::uint64_t{3})), P(0, -1073, 0xC000000000000000)},
      {"int 7", Extended::fromInt(7), P(0, 2, 0xE000000000000000)},
      {"int -2147483648", Extended::fromInt(-2147483647 - 1), P(1, 31, kTop)},
      {"int 0 is +0", Extended::fromInt(0), D(0.0)},
      {"parts normalise", Extended::fromParts(true, 10, 1), P(1, -53, kTop)},
      {"zero of either sign", Extended::zero(true), D(-0.0)},
      {"infinity of either sign", Extended::infinity(true), D(-kInf)},
      {"parts beyond the exponent range give an infinity",
       Extended::fromParts(false, std::numeric_limits<std::int32_t>::max(), kTop), D(kInf)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ExtendedBits(row.value), ExtendedBits(row.expected));
  }
  // Checked on its own because a comparison of values cannot see the sign of a zero.
  EXPECT_TRUE(D(-0.0).negative());
  EXPECT_EQ(D(-0.0).kind(), Extended::Kind::zero);
  EXPECT_EQ(D(std::numeric_limits<double>::quiet_NaN()).kind(), Extended::Kind::nan);
  // Negation and abs change the sign alone and leave exponent and significand as they were, for an
  // infinity too.
  EXPECT_EQ(ExtendedBits(-P(0, 3, kTop)), ExtendedBits(P(1, 3, kTop)));
  EXPECT_EQ(ExtendedBits(abs(D(-kInf))), ExtendedBits(D(kInf)));
}

// Finite values are ordered by sign, exponent and then significand, with two exceptions: zeros of
// either sign are equal, and a NaN has no order.
TEST(Extended, ComparisonsOrderValuesAndTreatNaNAsUnordered) {
  const Extended nan = x87DefaultNaN();
  EXPECT_TRUE(D(0.0) == D(-0.0));
  EXPECT_TRUE(D(-2.0) < D(-1.0));
  EXPECT_TRUE(D(-1.0) < D(-0.0));
  EXPECT_TRUE(P(0, 0, kTop) < P(0, 0, kTop + 1));
  // The exponent decides before the significand: 2.0 has the smaller significand here, yet it is
  // greater than the last value below 2.
  EXPECT_TRUE(P(0, 1, kTop) > P(0, 0, ~std::uint64_t{0}));
  // 2^20000 is beyond the x87 range but still finite in Extended, so it has to stay below
  // infinity.
  EXPECT_TRUE(P(0, 20000, kTop) < D(kInf));
  EXPECT_TRUE(D(-kInf) < P(1, 20000, kTop));
  EXPECT_EQ(nan <=> D(1.0), std::partial_ordering::unordered);
  EXPECT_FALSE(nan == nan);
  // Both directions are false, so for a NaN a failed less-than does not mean greater or equal.
  EXPECT_FALSE(nan < D(1.0));
  EXPECT_FALSE(D(1.0) < nan);
}

// ---- Narrowing -------------------------------------------------------------------

struct NarrowRow {
  const char* what;
  Extended x;
  // The pattern of the narrowed value. Rows for single precision use only the low 32 bits.
  std::uint64_t bits;
  // True only when a finite value rounds to an infinity. An operand that is already infinite gives
  // an infinity with this flag false.
  bool overflow;
};

// Narrowing drops 11 of the 64 bits, so a tie is 2^10 above a kept value: kTop + 2^10 goes down to
// the even pattern, kTop + 3 × 2^10 up to the one ending in 2. Subnormals have a fixed spacing of
// 2^-1074 and so keep fewer bits, and a carry out of the largest subnormal gives the smallest
// normal.
TEST(Extended, NarrowingToDoubleRoundsOnce) {
  const NarrowRow rows[] = {
      {"tie at 53 bits, even below", P(0, 0, kTop + (1u << 10)), 0x3FF0000000000000, false},
      {"tie at 53 bits, odd below", P(0, 0, kTop + (3u << 10)), 0x3FF0000000000002, false},
      {"just above the tie", P(0, 0, kTop + (1u << 10) + 1), 0x3FF0000000000001, false},
      {"negative, just above the tie", P(1, 0, kTop + (1u << 10) + 1), 0xBFF0000000000001, false},
      {"smallest subnormal", P(0, -1074, kTop), 0x0000000000000001, false},
      {"half the smallest subnormal: tie to zero", P(0, -1075, kTop), 0x0000000000000000, false},
      {"negative half: -0", P(1, -1075, kTop), 0x8000000000000000, false},
      // Rounded first to 53 bits this would become a tie and then zero.
      {"just above half: no double rounding", P(0, -1075, kTop + 16), 0x0000000000000001, false},
      {"1.5 units: tie to 2", P(0, -1074, 0xC000000000000000), 0x0000000000000002, false},
      {"largest subnormal", P(0, -1023, 0xFFFFFFFFFFFFF000), 0x000FFFFFFFFFFFFF, false},
      {"tie above the largest subnormal", P(0, -1023, 0xFFFFFFFFFFFFF800), 0x0010000000000000, false},
      {"just below the smallest normal", P(0, -1023, ~std::uint64_t{0}), 0x0010000000000000, false},
      {"far below: zero", P(0, -1140, kTop), 0x0000000000000000, false},
      {"far below the x87 range", P(1, -20000, kTop), 0x8000000000000000, false},
      {"largest double", P(0, 1023, 0xFFFFFFFFFFFFF800), 0x7FEFFFFFFFFFFFFF, false},
      {"just below the overflow tie", P(0, 1023, 0xFFFFFFFFFFFFFBFF), 0x7FEFFFFFFFFFFFFF, false},
      {"overflow tie rounds to 2^1024", P(0, 1023, 0xFFFFFFFFFFFFFC00), 0x7FF0000000000000, true},
      {"negative overflow", P(1, 1023, 0xFFFFFFFFFFFFFC00), 0xFFF0000000000000, true},
      {"2^1024", P(0, 1024, kTop), 0x7FF0000000000000, true},
      {"far beyond the x87 range", P(0, 20000, kTop), 0x7FF0000000000000, true},
      {"infinity is no overflow", D(-kInf), 0xFFF0000000000000, false},
      {"-0", D(-0.0), 0x8000000000000000, false},
      {"default NaN", x87DefaultNaN(), 0xFFF8000000000000, false},
  };
  for (const NarrowRow& row : rows) {
    SCOPED_TRACE(row.what);
    const DoubleResult r = toDouble(row.x);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.value), row.bits);
    EXPECT_EQ(r.overflow, row.overflow);
    if constexpr (kHardwareExtended) {
      // Skips the rows with exponents of ±20000, which the hardware format cannot hold. The cast
      // confirms the bits only; the overflow flag is checked against the table alone.
      if (fitsHardware(row.x)) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(toHardware(row.x))), row.bits)
            << "the expectation disagrees with x87";
      }
    }
  }
}

// Here 40 bits are dropped and the tie is at 2^39, which is why the shifted constants must be 64
// bits wide. The largest single has an odd significand, so the tie above it carries up to 2^128
// and counts as an overflow.
TEST(Extended, NarrowingToSingleRoundsOnce) {
  const NarrowRow rows[] = {
      {"tie at 24 bits, even below", P(0, 0, kTop + (std::uint64_t{1} << 39)), 0x3F800000, false},
      {"tie at 24 bits, odd below", P(0, 0, kTop + (std::uint64_t{3} << 39)), 0x3F800002, false},
      {"smallest subnormal", P(0, -149, kTop), 0x00000001, false},
      {"half the smallest subnormal", P(0, -150, kTop), 0x00000000, false},
      {"just above half", P(0, -150, kTop + 1), 0x00000001, false},
      {"largest single", P(0, 127, 0xFFFFFF0000000000), 0x7F7FFFFF, false},
      {"just below the overflow tie", P(0, 127, 0xFFFFFF7FFFFFFFFF), 0x7F7FFFFF, false},
      {"overflow tie", P(0, 127, 0xFFFFFF8000000000), 0x7F800000, true},
      {"negative overflow", P(1, 200, kTop), 0xFF800000, true},
      {"-0", D(-0.0), 0x80000000, false},
  };
  for (const NarrowRow& row : rows) {
    SCOPED_TRACE(row.what);
    const SingleResult r = toSingle(row.x);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.value), row.bits);
    EXPECT_EQ(r.overflow, row.overflow);
    // There is no fitsHardware test because these rows stay within exponents -150 to 200. A row
    // outside the x87 range would need the guard used for double.
    if constexpr (kHardwareExtended) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(toHardware(row.x))), row.bits)
          << "the expectation disagrees with x87";
    }
  }
}

}  // namespace
}  // namespace testg::numeric
