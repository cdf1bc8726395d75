#pragma once

// Internal to the numeric subsystem: the one routine that rounds an exact (or
// sticky-extended) intermediate result to the 64-bit significand of the extended
// format. Every Extended operation and the decimal conversion end here.

#include <cstdint>
#include <limits>

#include "numeric/extended.h"
#include "numeric/uint128.h"

namespace testg::numeric::detail {

// Finite exponents stay within ±kExponentLimit (far wider than the x87 format's
// ±16383). A result rounded beyond it becomes an infinity or a zero of its sign, so
// exponent arithmetic on 64-bit integers can never overflow.
inline constexpr std::int64_t kExponentLimit = std::int64_t{1} << 30;

// A finite value from a significand whose top bit is set and an exponent within
// ±kExponentLimit: nothing is left to normalise or to check.
struct ExtendedBuilder {
  static Extended finite(bool negative, std::int32_t exponent, std::uint64_t significand) {
    Extended x;
    x.kind_ = Extended::Kind::finite;
    x.negative_ = negative;
    x.exponent_ = exponent;
    x.significand_ = significand;
    return x;
  }
};

// Rounding to nearest, ties to even, of a value cut into `kept` units and a `rest`
// below them, where `half` is the rest's weight of half a unit and `sticky` says that
// nonzero bits were lost below the rest: up when the value lies above the halfway point,
// and on the halfway point itself when `kept` is odd.
inline bool roundsUp(std::uint64_t kept, std::uint64_t rest, std::uint64_t half, bool sticky) {
  return rest > half || (rest == half && (sticky || (kept & 1) != 0));
}

// Rounds the value (sig + s) × 2^(exponent − 127) to 64 significant bits, to
// nearest, ties to even, where s = 0 when `sticky` is false and 0 < s < 1 when it is
// true (nonzero bits were lost below bit 0 of `sig`). `sig` need not be normalised;
// when `sticky` is set its leading bit must lie at bit 64 or above, so that the lost
// bits stay below the rounding position. sig == 0 without sticky gives a signed zero.
// Inline, so that each operation gets it compiled into its own path.
inline Extended roundPack(bool negative, std::int64_t exponent, Uint128 sig, bool sticky) {
  if (sig == Uint128{}) {
    // Unreachable with sticky set (the callers keep a leading bit); a signed zero
    // keeps the routine total.
    return Extended::zero(negative);
  }
  const int shift = countLeadingZeros128(sig);
  sig = shiftLeft128(sig, shift);
  exponent -= shift;

  // Keep the upper 64 bits; the lower 64 are the rounding bits, `sticky` lies below.
  std::uint64_t kept = sig.high;
  const std::uint64_t rest = sig.low;
  if (roundsUp(kept, rest, kTopBit, sticky)) {
    if (kept == std::numeric_limits<std::uint64_t>::max()) {
      // The carry leaves the top bit: 1.111…1 becomes 10.000…0.
      kept = kTopBit;
      ++exponent;
    } else {
      ++kept;
    }
  }
  if (exponent > kExponentLimit) return Extended::infinity(negative);
  if (exponent < -kExponentLimit) return Extended::zero(negative);
  return ExtendedBuilder::finite(negative, static_cast<std::int32_t>(exponent), kept);
}

}  // namespace testg::numeric::detail
