#include "numeric/decimal.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "numeric/big_integer.h"
#include "numeric/extended.h"
#include "numeric/powers.h"
#include "numeric/round_pack.h"

// digits × 10^p is formed exactly as a big integer and rounded once to the extended
// format (10^p = 5^p × 2^p, the power of two going to the exponent); only then is that
// value narrowed to a double. No floating-point operation is evaluated, so the result
// depends neither on the host's long double nor on the compiler's options.

namespace testg::numeric {

namespace {

using detail::Division64;
using detail::shiftLeft128;
using detail::StickyUint128;
using detail::Uint128;

constexpr std::int32_t kMinExponent = -346;
constexpr std::int32_t kMaxExponent = 314;

// Capacity. With p ≥ 0 the largest number held is digits × 5^314 < 2^64 × 2^729.1,
// under 2^794. With p < 0 the divisor is 5^q, q ≤ 346, below 2^803.4, and the
// running remainder stays below it, so the doubled remainder is below 2^805. Thirteen
// 64-bit limbs (832 bits) hold both; the assertions below check these bounds.
constexpr std::size_t kLimbs = 13;
using Big = detail::BigInteger<kLimbs>;

// 5^27 is the largest power of 5 in a word.
constexpr std::int32_t kLargestWordPower = 27;
constexpr std::array<std::uint64_t, 28> kFivePowers = powersOf<5, 28>();
static_assert(kFivePowers.size() == kLargestWordPower + 1);

constexpr Big powerOfFive(std::int32_t exponent) {
  Big result(1);
  while (exponent >= kLargestWordPower) {
    result.multiplyWord(kFivePowers[kLargestWordPower]);
    exponent -= kLargestWordPower;
  }
  result.multiplyWord(kFivePowers[static_cast<std::size_t>(exponent)]);
  return result;
}

constexpr Big largestProduct() {
  Big product = powerOfFive(kMaxExponent);
  product.multiplyWord(~std::uint64_t{0});
  return product;
}

constexpr Big largestRemainderDoubled() {
  Big remainder = powerOfFive(-kMinExponent);
  remainder.doublePlus(true);
  return remainder;
}

static_assert(powerOfFive(kLargestWordPower).bitLength() == 63);
static_assert(!largestProduct().overflowed() && largestProduct().bitLength() <= 794);
static_assert(!largestRemainderDoubled().overflowed() && largestRemainderDoubled().bitLength() <= 805);

// digits × 5^p × 2^p for p ≥ 0: the product is exact, its top 128 bits and a sticky
// bit for the rest go to the rounding.
Extended scaleUp(std::uint64_t digits, std::int32_t p) {
  Big product = powerOfFive(p);
  product.multiplyWord(digits);
  const std::size_t length = product.bitLength();
  const std::size_t low = length > 128 ? length - 128 : 0;
  const StickyUint128 top = product.bitsFrom(low);
  // value = top × 2^(low + p) = top × 2^(exponent − 127)
  return detail::roundPack(false, 127 + static_cast<std::int64_t>(low) + p, top.value, top.sticky);
}

// Division for q > 0: digits / (5^q × 2^q) is the quotient of digits × 2^k by 5^q,
// with k chosen so that the quotient has kQuotientBits or one more; a nonzero
// remainder is the sticky bit. digits × 2^k / 5^q lies in
// [2^(k + digitBits − 1 − divisorBits), 2^(k + digitBits − divisorBits + 1)), so
// k = divisorBits + kQuotientBits − digitBits, which is positive since divisorBits ≥ 3
// and digitBits ≤ 64.
//
// The quotient's leading bit then lies at bit 65 or 66. roundPack needs 65 bits when the
// remainder is sticky (the 64 of the significand and the rounding bit, every one an
// exact quotient bit, with the remainder below them); the 66th is a bit of margin.
constexpr std::size_t kQuotientBits = 66;

std::size_t bitLength(std::uint64_t word) { return static_cast<std::size_t>(64 - __builtin_clzll(word)); }

// 5^q fits in a word (q ≤ kLargestWordPower): the quotient and remainder with no big integer, many
// bits of the dividend at a time.
Extended scaleDownByWord(std::uint64_t digits, std::int32_t q) {
  const std::uint64_t d = kFivePowers[static_cast<std::size_t>(q)];
  const std::size_t divisorBits = bitLength(d);
  const std::size_t k = divisorBits + kQuotientBits - bitLength(digits);
  Uint128 quotient{0, digits / d};
  std::uint64_t rest = digits % d;
  // rest < d < 2^divisorBits, so rest × 2^(64 − divisorBits) still fits in a word: a
  // divisor of up to 48 bits (5^20 and below) takes the dividend at least 16 bits at a
  // time in 64-bit divisions; a wider one takes 64 bits at a time in 128-bit ones.
  const std::size_t wordStep = 64 - divisorBits;
  for (std::size_t left = k; left > 0;) {
    if (wordStep >= 16) {
      const std::size_t s = left < wordStep ? left : wordStep;
      const std::uint64_t part = rest << s;
      quotient = shiftLeft128(quotient, static_cast<int>(s));
      quotient.low |= part / d;  // below 2^s, since rest < d
      rest = part % d;
      left -= s;
      continue;
    }
    const std::size_t s = left < 64 ? left : 64;
    // rest < d, so the part's high half is below d and its quotient below 2^s.
    const Division64 step = detail::divide128By64(shiftLeft128(Uint128{0, rest}, static_cast<int>(s)), d);
    quotient = shiftLeft128(quotient, static_cast<int>(s));
    quotient.low |= step.quotient;
    rest = step.remainder;
    left -= s;
  }
  // value = quotient × 2^(−k − q) = quotient × 2^(exponent − 127)
  return detail::roundPack(false, 127 - static_cast<std::int64_t>(k) - q, quotient, rest != 0);
}

// 5^q beyond a word: long division of the big integer, one quotient bit at a time.
Extended scaleDownByBigInteger(std::uint64_t digits, std::int32_t q) {
  const Big divisor = powerOfFive(q);
  const std::size_t digitBits = bitLength(digits);
  const std::size_t k = divisor.bitLength() + kQuotientBits - digitBits;
  Uint128 quotient;
  Big remainder;
  for (std::size_t i = digitBits + k; i-- > 0;) {
    const bool nextBit = i >= k && ((digits >> (i - k)) & 1) != 0;
    remainder.doublePlus(nextBit);
    quotient = shiftLeft128(quotient, 1);
    if (compare(remainder, divisor) >= 0) {
      remainder.subtract(divisor);
      quotient.low |= 1;
    }
  }
  // value = quotient × 2^(−k − q) = quotient × 2^(exponent − 127)
  return detail::roundPack(false, 127 - static_cast<std::int64_t>(k) - q, quotient, !remainder.isZero());
}

}  // namespace

DecimalResult decimalToDouble(std::uint64_t digits, std::int32_t exponent) {
  if (digits == 0) return {0.0, false};  // always +0
  const std::int32_t p =
      exponent < kMinExponent ? kMinExponent : (exponent > kMaxExponent ? kMaxExponent : exponent);
  const Extended value = p >= 0                    ? scaleUp(digits, p)
                         : p >= -kLargestWordPower ? scaleDownByWord(digits, -p)
                                                   : scaleDownByBigInteger(digits, -p);

  // The range is judged on the 64-bit value: above the largest double is an overflow
  // even where rounding to 53 bits would come back to the largest double.
  constexpr std::uint64_t kLargestDoubleSignificand = 0xFFFFFFFFFFFFF800;
  // value is positive and finite: compare exponent, then significand.
  if (value.exponent() > 1023 ||
      (value.exponent() == 1023 && value.significand() > kLargestDoubleSignificand)) {
    return {std::numeric_limits<double>::infinity(), true};
  }
  return {toDouble(value).value, false};
}

}  // namespace testg::numeric
