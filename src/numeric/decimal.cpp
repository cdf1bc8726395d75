#include "numeric/decimal.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "numeric/big_integer.h"
#include "numeric/extended.h"
#include "numeric/round_pack.h"

// digits × 10^p is formed exactly as a big integer and rounded once to the extended
// format (10^p = 5^p × 2^p, the power of two going to the exponent); only then is that
// value narrowed to a double. No floating-point operation is evaluated, so the result
// depends neither on the host's long double nor on the compiler's options.

namespace testg::numeric {

namespace {

using detail::Uint128;

constexpr std::int32_t kMinExponent = -346;
constexpr std::int32_t kMaxExponent = 314;

// Capacity. With p ≥ 0 the largest number held is digits × 5^314 < 2^64 × 2^729.1,
// under 2^794. With p < 0 the divisor is 5^q, q ≤ 346, below 2^803.4, and the
// running remainder stays below it, so the doubled remainder is below 2^805. Thirteen
// 64-bit limbs (832 bits) hold both; the assertions below check these bounds.
constexpr std::size_t kLimbs = 13;
using Big = detail::BigInteger<kLimbs>;

// 5^0 to 5^27: 5^27 is the largest power of 5 in a word.
constexpr std::array<std::uint64_t, 28> kFivePowers = [] {
  std::array<std::uint64_t, 28> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 5;
  }
  return powers;
}();

constexpr Big powerOfFive(std::int32_t exponent) {
  Big result(1);
  while (exponent >= 27) {
    result.multiplyWord(kFivePowers[27]);
    exponent -= 27;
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

static_assert(powerOfFive(27).bitLength() == 63);
static_assert(!largestProduct().overflowed() && largestProduct().bitLength() <= 794);
static_assert(!largestRemainderDoubled().overflowed() && largestRemainderDoubled().bitLength() <= 805);

// digits × 5^p × 2^p for p ≥ 0: the product is exact, its top 128 bits and a sticky
// bit for the rest go to the rounding.
Extended scaleUp(std::uint64_t digits, std::int32_t p) {
  Big product = powerOfFive(p);
  product.multiplyWord(digits);
  const std::size_t length = product.bitLength();
  const std::size_t low = length > 128 ? length - 128 : 0;
  bool sticky = false;
  const Uint128 top = product.bitsFrom(low, sticky);
  // value = top × 2^(low + p) = top × 2^(exponent − 127)
  return detail::roundPack(false, 127 + static_cast<std::int64_t>(low) + p, top, sticky);
}

// digits / (5^q × 2^q) for q > 0: long division, one quotient bit at a time, of
// digits × 2^k by 5^q, with k chosen so that the quotient has 66 or 67 bits; a nonzero
// remainder is the sticky bit.
Extended scaleDown(std::uint64_t digits, std::int32_t q) {
  const auto digitBits = static_cast<std::size_t>(64 - __builtin_clzll(digits));
  // digits × 2^k / 5^q lies in [2^(k + digitBits − 1 − divisorBits), 2^(k + digitBits − divisorBits + 1));
  // divisorBits ≥ 3 and digitBits ≤ 64, so k is positive.
  if (q <= 27) {
    // 5^q fits in a word: the same quotient and remainder, 64 bits of the dividend at a
    // time, with no big integer at all.
    const std::uint64_t d = kFivePowers[static_cast<std::size_t>(q)];
    const auto divisorBits = static_cast<std::size_t>(64 - __builtin_clzll(d));
    const std::size_t k = divisorBits + 66 - digitBits;
    Uint128 quotient = digits / d;
    std::uint64_t rest = digits % d;
    // rest < d < 2^divisorBits, so rest × 2^(64 − divisorBits) still fits in a word: a
    // divisor of up to 48 bits (5^20 and below) takes the dividend at least 16 bits at a
    // time in 64-bit divisions; a wider one takes 64 bits at a time in 128-bit ones.
    const std::size_t wordStep = 64 - divisorBits;
    for (std::size_t left = k; left > 0;) {
      if (wordStep >= 16) {
        const std::size_t s = left < wordStep ? left : wordStep;
        const std::uint64_t part = rest << s;
        quotient = (quotient << s) | (part / d);
        rest = part % d;
        left -= s;
        continue;
      }
      const std::size_t s = left < 64 ? left : 64;
      const Uint128 part = Uint128{rest} << s;  // rest < 5^27 < 2^63
      quotient = (quotient << s) | (part / d);
      rest = static_cast<std::uint64_t>(part % d);
      left -= s;
    }
    return detail::roundPack(false, 127 - static_cast<std::int64_t>(k) - q, quotient, rest != 0);
  }
  const Big divisor = powerOfFive(q);
  const std::size_t k = divisor.bitLength() + 66 - digitBits;
  Uint128 quotient = 0;
  Big remainder;
  for (std::size_t i = digitBits + k; i-- > 0;) {
    const bool nextBit = i >= k && ((digits >> (i - k)) & 1) != 0;
    remainder.doublePlus(nextBit);
    quotient <<= 1;
    if (compare(remainder, divisor) >= 0) {
      remainder.subtract(divisor);
      quotient |= 1;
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
  const Extended value = p >= 0 ? scaleUp(digits, p) : scaleDown(digits, -p);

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
