#pragma once

// Internal to the numeric subsystem: the one routine that rounds an exact (or
// sticky-extended) intermediate result to the 64-bit significand of the extended
// format. Every Extended operation and the decimal conversion end here.

#include <cstdint>

#include "numeric/extended.h"

namespace testg::numeric::detail {

// A 128-bit unsigned integer; gcc and clang provide it on every 64-bit target.
__extension__ using Uint128 = unsigned __int128;

// Finite exponents stay within ±kExponentLimit (far wider than the x87 format's
// ±16383). A result rounded beyond it becomes an infinity or a zero of its sign, so
// exponent arithmetic on 64-bit integers can never overflow.
inline constexpr std::int64_t kExponentLimit = std::int64_t{1} << 30;

// Rounds the value (sig + s) × 2^(exponent − 127) to 64 significant bits, to
// nearest, ties to even, where s = 0 when `sticky` is false and 0 < s < 1 when it is
// true (nonzero bits were lost below bit 0 of `sig`). `sig` need not be normalised;
// when `sticky` is set its leading bit must lie at bit 64 or above, so that the lost
// bits stay below the rounding position. sig == 0 without sticky gives a signed zero.
Extended roundPack(bool negative, std::int64_t exponent, Uint128 sig, bool sticky);

// Number of leading zero bits of a nonzero 128-bit value.
inline int countLeadingZeros128(Uint128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  if (high != 0) return __builtin_clzll(high);
  return 64 + __builtin_clzll(static_cast<std::uint64_t>(x));
}

}  // namespace testg::numeric::detail
