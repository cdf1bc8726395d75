// The 128-bit operations of the exact arithmetic. The tables hold the cases where the
// two halves meet (carries and borrows across bit 64, shifts by 0, 63, 64 and 127,
// lost bits just below and far below the shift, a zero high half, quotient digits that
// need correcting), each with its result worked out by hand. A seeded stream then
// compares every operation with a reference that works one bit at a time on
// std::bitset<128>: ripple-carry addition, shift-and-add multiplication, restoring
// division, and the bit set's own shifts.

#include "numeric/uint128.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>

namespace testg::numeric::detail {

// Lets a failing row show its operands.
std::ostream& operator<<(std::ostream& out, const Uint128& x) {
  // The flags are saved and put back because std::hex stays in force on a stream; without this, a
  // shift count printed after an operand in the same trace would come out in hexadecimal.
  const auto flags = out.flags();
  out << "{0x" << std::hex << x.high << ", 0x" << x.low << "}";
  out.flags(flags);
  return out;
}

namespace {

constexpr std::uint64_t kOnes = ~std::uint64_t{0};

// Both results wrap modulo 2^128. In {1, 5} - {0, 7} the low half gives 5 - 7 = 2^64 - 2 and
// borrows, which takes the high half from 1 to 0.
TEST(Uint128, AdditionAndSubtractionCarryAcrossTheHalves) {
  struct Row {
    Uint128 a, b, sum, difference;
  };
  constexpr Row kRows[] = {
      {{0, kOnes}, {0, 1}, {1, 0}, {0, 0xfffffffffffffffe}},
      {{kOnes, kOnes}, {0, 1}, {0, 0}, {kOnes, 0xfffffffffffffffe}},
      {{0, 0}, {0, 1}, {0, 1}, {kOnes, kOnes}},
      {{1, 0}, {0, 1}, {1, 1}, {0, kOnes}},
      {{1, 5}, {0, 7}, {1, 12}, {0, 0xfffffffffffffffe}},
      {{kOnes, kOnes}, {kOnes, kOnes}, {kOnes, 0xfffffffffffffffe}, {0, 0}},
      {{0x8000000000000000, 0}, {0x8000000000000000, 0}, {0, 0}, {0, 0}},
      {{kOnes, 1}, {0, kOnes}, {0, 0}, {0xfffffffffffffffe, 2}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << row.a << " and " << row.b);
    EXPECT_EQ(add128(row.a, row.b), row.sum);
    EXPECT_EQ(subtract128(row.a, row.b), row.difference);
    // Taking b away again must give back a even where the sum wrapped: all ones plus 1 is 0, and 0
    // - 1 is all ones again.
    EXPECT_EQ(subtract128(row.sum, row.b), row.a);
  }
}

// The largest product, (2^64 - 1)^2 = 2^128 - 2^65 + 1, still fits and splits into {2^64 - 2, 1},
// so no pair of words can overflow the result.
TEST(Uint128, ProductsOfTwoWordsAreExact) {
  struct Row {
    std::uint64_t a, b;
    Uint128 product;
  };
  constexpr Row kRows[] = {
      {kOnes, kOnes, {0xfffffffffffffffe, 1}},
      {0x100000000, 0x100000000, {1, 0}},
      {0xffffffff, 0xffffffff, {0, 0xfffffffe00000001}},
      {0x100000001, 0xffffffff, {0, kOnes}},
      {0, kOnes, {0, 0}},
      {1, kOnes, {0, kOnes}},
      {0xffffffff00000000, 0xffffffff, {0xfffffffe, 0x100000000}},
      {0x8000000000000001, 0x8000000000000001, {0x4000000000000001, 1}},
      {0xdeadbeefcafebabe, 0x0123456789abcdef, {0xfd5bdeeeb2a01d, 0x7eb689f4ea447d62}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.a << " × " << row.b);
    EXPECT_EQ(multiply64To128(row.a, row.b), row.product);
    EXPECT_EQ(multiply64To128(row.b, row.a), row.product);
  }
}

// The top and bottom bits are both one, so a left shift by 1 already pushes a set bit out, and a
// right shift by 1 or more must report sticky.
constexpr Uint128 kPattern{0xfedcba9876543210, 0x0123456789abcdef};

// Counts 0 and 64 are edges because C++ leaves a 64-bit shift by 64 undefined. At 63 the high half
// becomes low >> 1, as the old high half ends in a zero bit, and the low half keeps only its bit
// 0, moved to the top.
TEST(Uint128, ShiftsLeftWithinAndAcrossTheHalves) {
  struct Row {
    Uint128 x;
    int count;
    Uint128 expected;
  };
  constexpr Row kRows[] = {
      {kPattern, 0, kPattern},
      {kPattern, 1, {0xfdb97530eca86420, 0x02468acf13579bde}},
      {{0x8000000000000001, 3}, 1, {2, 6}},
      {kPattern, 32, {0x7654321001234567, 0x89abcdef00000000}},
      {kPattern, 63, {0x0091a2b3c4d5e6f7, 0x8000000000000000}},
      {kPattern, 64, {0x0123456789abcdef, 0}},
      {kPattern, 65, {0x02468acf13579bde, 0}},
      {kPattern, 127, {0x8000000000000000, 0}},
      {{0, 1}, 127, {0x8000000000000000, 0}},
      {{0x8000000000000001, 2}, 127, {0, 0}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << row.x << " << " << row.count);
    EXPECT_EQ(shiftLeft128(row.x, row.count), row.expected);
  }
}

// Sticky is true exactly when a one bit was shifted out. {2^63, 2} loses only a zero at count 1;
// at count 2 the bit worth 2 goes as well, so the low half becomes 0 and sticky turns true.
TEST(Uint128, ShiftRightKeepsTheLostBitsAsSticky) {
  struct Row {
    Uint128 x;
    // The count is a full word and may pass 127. Cut to 32 bits, the 2^40 of the last row would
    // turn into a shift by 0.
    std::uint64_t count;
    Uint128 expected;
    bool sticky;
  };
  constexpr Row kRows[] = {
      {kPattern, 0, kPattern, false},
      {kPattern, 1, {0x7f6e5d4c3b2a1908, 0x0091a2b3c4d5e6f7}, true},
      {{0x8000000000000000, 2}, 1, {0x4000000000000000, 1}, false},
      {{0x8000000000000000, 2}, 2, {0x2000000000000000, 0}, true},
      {kPattern, 63, {1, 0xfdb97530eca86420}, true},
      {{0, 0x8000000000000000}, 63, {0, 1}, false},
      {{0, 0x8000000000000000}, 64, {0, 0}, true},
      {kPattern, 64, {0, 0xfedcba9876543210}, true},
      {{5, 0}, 64, {0, 5}, false},
      {{5, 0}, 65, {0, 2}, true},
      {{4, 0}, 66, {0, 1}, false},
      {kPattern, 127, {0, 1}, true},
      {{0x8000000000000000, 0}, 127, {0, 1}, false},
      {{0x8000000000000000, 1}, 127, {0, 1}, true},
      {kPattern, 128, {0, 0}, true},
      {{0x8000000000000000, 0}, 128, {0, 0}, true},
      {{0, 0}, 200, {0, 0}, false},
      {kPattern, std::uint64_t{1} << 40, {0, 0}, true},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << row.x << " >> " << row.count);
    const StickyUint128 shifted = shiftRightSticky128(row.x, row.count);
    EXPECT_EQ(shifted.value, row.expected);
    EXPECT_EQ(shifted.sticky, row.sticky);
  }
}

// With a zero high half the result is 64 plus the zeros of the low half: 0x100000000 has bit 32 on
// top, which leaves 31 zeros in its word and 95 in all.
TEST(Uint128, CountsLeadingZerosInEitherHalf) {
  struct Row {
    Uint128 x;
    int expected;
  };
  constexpr Row kRows[] = {
      {{0x8000000000000000, 0}, 0},  {{1, 0}, 63}, {{1, kOnes}, 63}, {{0, kOnes}, 64}, {{0, 1}, 127},
      {{0, 0x0000000100000000}, 95},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << row.x);
    EXPECT_EQ(countLeadingZeros128(row.x), row.expected);
  }
}

TEST(Uint128, ComparisonIsTheNumericOrder) {
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_LT((Uint128{0, kOnes}), (Uint128{1, 0}));
  EXPECT_LT((Uint128{1, 0}), (Uint128{1, 1}));
  // A high half with its top bit set has to rank as large, not as negative.
  EXPECT_GT((Uint128{kOnes, 0}), (Uint128{0x7fffffffffffffff, kOnes}));
  EXPECT_EQ((Uint128{3, 4}), (Uint128{3, 4}));
  EXPECT_NE((Uint128{3, 4}), (Uint128{4, 3}));
}

// In each row the high half of n is below d, which keeps the quotient within 64 bits. For {1, 0} /
// 3 the check is 2^64 = 3 * 0x5555555555555555 + 1.
TEST(Uint128, DividesByAWordWithAnyNormalisation) {
  struct Row {
    Uint128 n;
    std::uint64_t d;
    Division64 expected;
  };
  constexpr Row kRows[] = {
      {{0, kOnes}, 1, {kOnes, 0}},
      {{0x7fffffffffffffff, kOnes}, 0x8000000000000000, {kOnes, 0x7fffffffffffffff}},
      {{0xfffffffffffffffe, kOnes}, kOnes, {kOnes, 0xfffffffffffffffe}},
      {{0x7fffffffffffffff, kOnes}, 0x8000000000000001, {0xfffffffffffffffe, 1}},
      {{0, 7}, 3, {2, 1}},
      {{1, 0}, 3, {0x5555555555555555, 1}},
      // 5^27, the widest divisor of the decimal conversion, one bit short of normalised
      {{0x1bbc9b1b2e2d3b7c, 0x0123456789abcdef},
       7450580596923828125,
       {0x44ac3fa7b44c3b9c, 0x5a8c7011cf89fb43}},
      // the first digit's estimate is 2^32 and must come down
      {{0x8000000000000000, 0}, 0x8000000000000001, {0xfffffffffffffffe, 2}},
      {{0x7fffffff80000000, 0}, 0x8000000000000000, {0xffffffff00000000, 0}},
      {{0x80000000ffffffff, 0}, 0x8000000100000000, {0xfffffffffffffffe, 0x200000000}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << row.n << " / 0x" << std::hex << row.d);
    const Division64 result = divide128By64(row.n, row.d);
    EXPECT_EQ(result.quotient, row.expected.quotient);
    EXPECT_EQ(result.remainder, row.expected.remainder);
  }
}

// ---- The bit-by-bit reference ------------------------------------------------------

using Bits = std::bitset<128>;

Bits toBits(Uint128 x) { return (Bits{x.high} << 64) | Bits{x.low}; }

Uint128 fromBits(const Bits& bits) {
  // The loop only sets bits and never clears them, so it relies on both halves starting at zero.
  Uint128 x;
  for (int i = 0; i < 64; ++i) {
    if (bits[static_cast<std::size_t>(i)]) x.low |= std::uint64_t{1} << i;
    if (bits[static_cast<std::size_t>(i + 64)]) x.high |= std::uint64_t{1} << i;
  }
  return x;
}

// A column adds up to 0 to 3: its low bit is the sum bit, and 2 or more carries, so 1 + 1 + 1
// leaves 1 and carries 1. The carry out of bit 127 is dropped, which gives the wrap modulo 2^128.
Bits rippleAdd(const Bits& a, const Bits& b, bool carry) {
  Bits sum;
  for (std::size_t i = 0; i < 128; ++i) {
    const int column = int{a[i]} + int{b[i]} + int{carry};
    sum[i] = (column & 1) != 0;
    carry = column >= 2;
  }
  return sum;
}

// Two's complement: a - b is a + ~b + 1, with the 1 fed in as the first carry.
Bits rippleSubtract(const Bits& a, const Bits& b) { return rippleAdd(a, ~b, true); }

// Adds a << i for each set bit i of b, so b = 5 gives a + (a << 2). The shifts stop at 63, so no
// bit of a leaves the 128.
Bits shiftAndAddProduct(std::uint64_t a, std::uint64_t b) {
  Bits product;
  for (int i = 0; i < 64; ++i) {
    if (((b >> i) & 1) != 0) product = rippleAdd(product, Bits{a} << static_cast<std::size_t>(i), false);
  }
  return product;
}

// True when a >= b. The highest bit that differs decides, and equal values pass. The index is
// tested before it is decremented, so the body sees 127 down to 0.
bool notBelow(const Bits& a, const Bits& b) {
  for (std::size_t i = 128; i-- > 0;) {
    if (a[i] != b[i]) return a[i];
  }
  return true;
}

struct BitsDivision {
  Bits quotient, remainder;
};

// Brings down one dividend bit at a time and subtracts the divisor whenever it fits. For 7 / 3 the
// remainder runs 1, 3, then 0 after the subtraction that sets quotient bit 1, then 1: quotient 2,
// remainder 1. The divisor must not be 0, as it would then fit at every step.
BitsDivision restoringDivision(const Bits& n, std::uint64_t d) {
  BitsDivision result;
  const Bits divisor{d};
  for (std::size_t i = 128; i-- > 0;) {
    result.remainder <<= 1;
    result.remainder[0] = n[i];
    if (notBelow(result.remainder, divisor)) {
      result.remainder = rippleSubtract(result.remainder, divisor);
      result.quotient[i] = true;
    }
  }
  return result;
}

// Gives 128 for zero, where the loop runs out of bits.
int leadingZeros(const Bits& bits) {
  int count = 0;
  for (std::size_t i = 128; i-- > 0 && !bits[i];) ++count;
  return count;
}

// Words that make carries, borrows and corrections likely: random, all ones, one bit,
// zero, and runs of ones at a random place.
std::uint64_t patternWord(std::mt19937_64& rng) {
  // All three draws happen whichever case is picked, so each word uses up the same amount of the
  // stream.
  const std::uint64_t r = rng();
  const auto position = static_cast<int>(rng() % 64);
  switch (rng() % 6) {
    case 0:
      return kOnes;
    case 1:
      return std::uint64_t{1} << position;
    case 2:
      return 0;
    case 3:
      return kOnes << position;
    // Choices 4 and 5 both land here, so about a third of the words are plain random ones.
    default:
      return r;
  }
}

TEST(Uint128, EveryOperationAgreesWithTheBitByBitReference) {
  // The fixed seed gives the same operands on every run, so a failure can be repeated.
  std::mt19937_64 rng(128);
  for (int i = 0; i < 5000; ++i) {
    const Uint128 a{patternWord(rng), patternWord(rng)};
    const Uint128 b{patternWord(rng), patternWord(rng)};
    SCOPED_TRACE(::testing::Message() << a << " and " << b);
    EXPECT_EQ(add128(a, b), fromBits(rippleAdd(toBits(a), toBits(b), false)));
    EXPECT_EQ(subtract128(a, b), fromBits(rippleSubtract(toBits(a), toBits(b))));
    EXPECT_EQ(multiply64To128(a.low, b.low), fromBits(shiftAndAddProduct(a.low, b.low)));
    // a < b is rebuilt from the reference as "different, and b is not below a".
    EXPECT_EQ(a < b, toBits(a) != toBits(b) && notBelow(toBits(b), toBits(a)));

    const auto count = static_cast<int>(rng() % 128);
    EXPECT_EQ(shiftLeft128(a, count), fromBits(toBits(a) << static_cast<std::size_t>(count)));
    // Counts run from 0 to 159, so about one in five shifts everything out.
    const std::uint64_t rightCount = rng() % 160;
    const StickyUint128 shifted = shiftRightSticky128(a, rightCount);
    EXPECT_EQ(shifted.value, fromBits(rightCount >= 128 ? Bits{} : toBits(a) >> rightCount));
    // Shifting left by 128 - count keeps just the bits that the right shift drops: for count 3,
    // bits 0 to 2 move to 125 to 127. From 128 on, the whole value is lost.
    const Bits lostBits = rightCount >= 128 ? toBits(a) : toBits(a) << (128 - rightCount);
    EXPECT_EQ(shifted.sticky, rightCount != 0 && lostBits.any());

    if (a != Uint128{}) {
      EXPECT_EQ(countLeadingZeros128(a), leadingZeros(toBits(a)));
    }

    // A divisor above the dividend's high half, so that the quotient fits in a word.
    std::uint64_t d = b.low;
    // The new divisor lies between a.high + 1 and 2^64 - 1. If a.high is 2^64 - 2, the modulus is
    // 1 and d becomes 2^64 - 1. With a.high all ones no larger word exists and the modulus would
    // be 0, so d = 0 marks the pair to be skipped.
    if (d <= a.high) d = a.high == kOnes ? 0 : a.high + 1 + (rng() % (kOnes - a.high));
    if (d == 0) continue;
    const Division64 division = divide128By64(a, d);
    const BitsDivision reference = restoringDivision(toBits(a), d);
    // The reference quotient is 128 bits wide, so comparing it with a zero high half also confirms
    // that it fits in one word.
    EXPECT_EQ((Uint128{0, division.quotient}), fromBits(reference.quotient));
    EXPECT_EQ((Uint128{0, division.remainder}), fromBits(reference.remainder));
  }
}

}  // namespace
}  // namespace testg::numeric::detail
