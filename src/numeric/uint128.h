#pragma once

// Internal to the numeric subsystem: a 128-bit unsigned integer as two 64-bit halves,
// with just the operations the exact arithmetic needs. Only 64-bit integer arithmetic
// is used, so the same code, and the same bits, serve 32-bit and 64-bit targets alike.
// Every operation is constexpr, so that the compile-time bounds of the decimal
// conversion can use it.

#include <cstdint>

namespace testg::numeric::detail {

struct Uint128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend constexpr bool operator==(const Uint128&, const Uint128&) = default;
  // The numeric order: the high halves decide unless they are equal.
  friend constexpr bool operator<(const Uint128& a, const Uint128& b) {
    return a.high < b.high || (a.high == b.high && a.low < b.low);
  }
  friend constexpr bool operator>(const Uint128& a, const Uint128& b) { return b < a; }
};

// a + b, modulo 2^128: a carry out of the low half goes into the high half.
constexpr Uint128 add128(Uint128 a, Uint128 b) {
  const std::uint64_t low = a.low + b.low;
  const std::uint64_t carry = low < a.low ? 1 : 0;
  return {a.high + b.high + carry, low};
}

// a − b, modulo 2^128: a borrow out of the low half comes from the high half.
constexpr Uint128 subtract128(Uint128 a, Uint128 b) {
  const std::uint64_t borrow = a.low < b.low ? 1 : 0;
  return {a.high - b.high - borrow, a.low - b.low};
}

// The exact product a × b, from four products of 32-bit halves. The middle column
// (the carry out of the lowest product and the low halves of the two cross products)
// is below 3 × 2^32, so it cannot overflow.
constexpr Uint128 multiply64To128(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kHalf = 0xFFFFFFFF;
  const std::uint64_t aLow = a & kHalf;
  const std::uint64_t aHigh = a >> 32;
  const std::uint64_t bLow = b & kHalf;
  const std::uint64_t bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & kHalf) + (highLow & kHalf);
  return {aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & kHalf)};
}

// a × 2^count, modulo 2^128, for 0 ≤ count < 128.
constexpr Uint128 shiftLeft128(Uint128 a, int count) {
  if (count == 0) return a;
  if (count < 64) return {(a.high << count) | (a.low >> (64 - count)), a.low << count};
  return {a.low << (count - 64), 0};
}

// A value cut from a wider one, and whether any bit cut off below it was set: the
// sticky bit, so that the rounding still sees them.
struct StickyUint128 {
  Uint128 value;
  bool sticky = false;
};

// floor(a / 2^count) for any count ≥ 0, sticky when a bit shifted out was set.
constexpr StickyUint128 shiftRightSticky128(Uint128 a, std::uint64_t count) {
  if (count == 0) return {a, false};
  if (count < 64) {
    return {{a.high >> count, (a.low >> count) | (a.high << (64 - count))}, (a.low << (64 - count)) != 0};
  }
  if (count < 128) {
    return {{0, count == 64 ? a.high : a.high >> (count - 64)},
            a.low != 0 || (count > 64 && (a.high << (128 - count)) != 0)};
  }
  return {{}, a.high != 0 || a.low != 0};
}

// The number of leading zero bits of a nonzero a (0 to 127).
constexpr int countLeadingZeros128(Uint128 a) {
  if (a.high != 0) return __builtin_clzll(a.high);
  return 64 + __builtin_clzll(a.low);
}

struct Division64 {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

namespace uint128_detail {

// One digit of long division in base 2^32: the quotient q < 2^32 and the remainder of
// (rest × 2^32 + next) / d, for a divisor d with its top bit set, rest < d and
// next < 2^32. The estimate q = rest / dHigh from d's upper digit is never below the
// quotient and, with d normalised, at most 2 above it. With rhat = rest − q × dHigh,
// q × d exceeds the dividend exactly when q × dLow > rhat × 2^32 + next, so the loop
// ends on the quotient itself; once rhat leaves a digit that cannot hold any more. The
// remainder lies below d, so the arithmetic modulo 2^64 gives it exactly.
constexpr Division64 divideStep(std::uint64_t rest, std::uint64_t next, std::uint64_t d) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const std::uint64_t dHigh = d >> 32;
  const std::uint64_t dLow = d & (kBase - 1);
  std::uint64_t q = rest / dHigh;
  std::uint64_t rhat = rest - q * dHigh;
  while (q >= kBase || q * dLow > ((rhat << 32) | next)) {
    --q;
    rhat += dHigh;
    if (rhat >= kBase) break;
  }
  return {q, ((rest << 32) | next) - q * d};
}

}  // namespace uint128_detail

// The quotient and remainder of n / d, for d ≠ 0 and n.high < d (the quotient then
// fits in 64 bits). Both are normalised first so that d's top bit is set, as each
// digit's estimate needs; n × 2^shift still fits in 128 bits because n.high < d.
constexpr Division64 divide128By64(Uint128 n, std::uint64_t d) {
  const int shift = __builtin_clzll(d);
  const std::uint64_t divisor = d << shift;
  const std::uint64_t top = (n.high << shift) | ((n.low >> 1) >> (63 - shift));
  const std::uint64_t bottom = n.low << shift;
  const Division64 upper = uint128_detail::divideStep(top, bottom >> 32, divisor);
  const Division64 lower = uint128_detail::divideStep(upper.remainder, bottom & 0xFFFFFFFF, divisor);
  return {(upper.quotient << 32) | lower.quotient, lower.remainder >> shift};
}

}  // namespace testg::numeric::detail
