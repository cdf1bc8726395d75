#include "numeric/extended.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "numeric/round_pack.h"

// The extended format in integer arithmetic only: no floating-point operation is
// evaluated here (doubles and singles are taken apart and put together by bit casts),
// so the results cannot depend on the compiler's floating-point options.

namespace testg::numeric {

using detail::add128;
using detail::divide128By64;
using detail::Division64;
using detail::kExponentLimit;
using detail::kTopBit;
using detail::multiply64To128;
using detail::shiftLeft128;
using detail::subtract128;
using detail::Uint128;

namespace {

// The x87 default NaN, the result of every invalid operation: negative, quiet, with
// no payload (significand 0xC000000000000000).
Extended defaultNaN() {
  constexpr std::uint64_t kDefaultNaNBits = 0xFFF8000000000000;
  return Extended::fromDouble(std::bit_cast<double>(kDefaultNaNBits));
}

bool isNaN(Extended x) { return x.kind() == Extended::Kind::nan; }

// With two NaN operands the one with the larger significand wins, as on the x87; the
// NaNs here are always quiet, since every NaN enters through fromDouble.
Extended propagateNaN(Extended a, Extended b) {
  if (!isNaN(a)) return b;
  if (!isNaN(b)) return a;
  if (b.significand() > a.significand()) return b;
  if (a.significand() > b.significand()) return a;
  return a.negative() ? b : a;
}

// A significand placed with its bit 0 at bit `shift` (0 ≤ shift < 128).
Uint128 placed(std::uint64_t significand, int shift) { return shiftLeft128(Uint128{0, significand}, shift); }

// floor(sqrt(n)) for 2^62 ≤ n < 2^64, a 32-bit value, by Newton's iteration on
// integers. The start 2^32 − 1 is above sqrt(n); from any start at or above
// floor(sqrt(n)) every step stays at or above it and strictly decreases until it is
// reached, so the first step that does not decrease ends the iteration.
std::uint64_t squareRoot64(std::uint64_t n) {
  std::uint64_t x = 0xFFFFFFFF;
  for (;;) {
    const std::uint64_t next = (x + n / x) / 2;  // x ≥ 2^31, so n / x < 2^33: no overflow
    if (next >= x) return x;
    x = next;
  }
}

// The integer square root s of n, 2^126 ≤ n < 2^128, and the exact remainder n − s².
struct RootRemainder {
  std::uint64_t root;
  Uint128 remainder;
};

// One step of the Karatsuba square root (Zimmermann) with base b = 2^32: write
// n = h × b² + a1 × b + a0 with h = n >> 64 ≥ 2^62 (so its top word is at least b/4,
// as the step requires). With s1 = floor(sqrt(h)), r1 = h − s1² ≤ 2·s1, and q, u the
// quotient and remainder of (r1 × b + a1) / (2·s1), the root is s1 × b + q and the
// remainder u × b + a0 − q², except that when this remainder is negative the root is
// one less and the remainder 2·(s1 × b + q) − 1 more.
RootRemainder squareRoot128(Uint128 n) {
  constexpr Uint128 kOne{0, 1};
  const std::uint64_t s1 = squareRoot64(n.high);
  const std::uint64_t r1 = n.high - s1 * s1;  // ≤ 2·s1 < 2^33
  // (r1 × b + a1) < 2^65; halving it first keeps the division in 64 bits, since
  // floor(floor(x / 2) / s1) = floor(x / (2·s1)).
  const Uint128 dividend = add128(placed(r1, 32), Uint128{0, n.low >> 32});
  const std::uint64_t q = ((dividend.high << 63) | (dividend.low >> 1)) / s1;  // ≤ 2^32
  const Uint128 u = subtract128(dividend, multiply64To128(q, s1 * 2));         // < 2·s1
  Uint128 root = add128(placed(s1, 32), Uint128{0, q});
  const Uint128 partial = add128(shiftLeft128(u, 32), Uint128{0, n.low & 0xFFFFFFFF});
  const Uint128 qSquared = multiply64To128(q, q);
  Uint128 remainder = subtract128(partial, qSquared);
  if (partial < qSquared) {
    // The true remainder n − (root − 1)² = (partial − q²) + 2·root − 1 lies in
    // [0, 2^128), so the wrapped arithmetic gives it exactly.
    remainder = add128(remainder, subtract128(add128(root, root), kOne));
    root = subtract128(root, kOne);
  }
  return {root.low, remainder};  // root < 2^64 once corrected
}

// |a| < |b| for finite nonzero values.
bool magnitudeBelow(Extended a, Extended b) {
  if (a.exponent() != b.exponent()) return a.exponent() < b.exponent();
  return a.significand() < b.significand();
}

// The sum of two finite nonzero values whose exponents differ by 64 or more, `a` the
// larger in magnitude: the smaller loses bits in the alignment, which become sticky.
// Rare, so kept out of the common path's registers.
[[gnu::noinline]] Extended addFarApart(Extended a, Extended b, std::int64_t gap) {
  const Uint128 bigSig = placed(a.significand(), 63);
  const std::int64_t exponent = std::int64_t{a.exponent()} + 1;
  const detail::StickyUint128 aligned =
      detail::shiftRightSticky128(placed(b.significand(), 63), static_cast<std::uint64_t>(gap));
  const Uint128 smallSig = aligned.value;
  const bool sticky = aligned.sticky;
  if (a.negative() == b.negative())
    return detail::roundPack(a.negative(), exponent, add128(bigSig, smallSig), sticky);
  // Subtracting a value with lost bits: the exact difference is
  // bigSig − smallSig − s with 0 < s < 1, that is (bigSig − smallSig − 1) + (1 − s).
  // With the gap of 64 or more smallSig < 2^63, so the difference keeps its leading
  // bit at bit 125 or above, as roundPack requires.
  const Uint128 difference = subtract128(subtract128(bigSig, smallSig), Uint128{0, sticky ? 1U : 0U});
  if (difference == Uint128{} && !sticky) return Extended{};  // exact cancellation gives +0
  return detail::roundPack(a.negative(), exponent, difference, sticky);
}

// Sum of two finite nonzero values, `b` already carrying the sign of the operation.
Extended addFinite(Extended a, Extended b) {
  if (magnitudeBelow(a, b)) {
    const Extended t = a;
    a = b;
    b = t;
  }
  const std::int64_t gap = std::int64_t{a.exponent()} - b.exponent();
  if (gap >= 64) return addFarApart(a, b, gap);
  // Both significands are placed with their leading bit at bit 126 (bit 127 takes a
  // carry); the value is sig × 2^(exponent − 126), i.e. bit 127 weighs 2^(exponent + 1).
  // The smaller, aligned, occupies bits 126 − gap down to 63 − gap ≥ 0: no bit is
  // lost, and the sum or difference is exact.
  const Uint128 bigSig = placed(a.significand(), 63);
  const Uint128 smallSig = placed(b.significand(), static_cast<int>(63 - gap));
  const std::int64_t exponent = std::int64_t{a.exponent()} + 1;
  if (a.negative() == b.negative())
    return detail::roundPack(a.negative(), exponent, add128(bigSig, smallSig), false);
  const Uint128 difference = subtract128(bigSig, smallSig);
  if (difference == Uint128{}) return Extended{};  // exact cancellation gives +0
  return detail::roundPack(a.negative(), exponent, difference, false);
}

// A sum with a zero, an infinity or a NaN operand.
[[gnu::noinline]] Extended addSpecial(Extended a, Extended b) {
  using Kind = Extended::Kind;
  if (isNaN(a) || isNaN(b)) return propagateNaN(a, b);
  if (a.kind() == Kind::infinity || b.kind() == Kind::infinity) {
    if (a.kind() == Kind::infinity && b.kind() == Kind::infinity) {
      return a.negative() == b.negative() ? a : defaultNaN();
    }
    return a.kind() == Kind::infinity ? a : b;
  }
  if (a.kind() == Kind::zero && b.kind() == Kind::zero) {
    // −0 + −0 is −0; any other sum of zeros is +0 when rounding to nearest.
    return a.negative() && b.negative() ? a : Extended{};
  }
  if (a.kind() == Kind::zero) return b;
  return a;  // b is the zero
}

Extended add(Extended a, Extended b) {
  using Kind = Extended::Kind;
  if (a.kind() == Kind::finite && b.kind() == Kind::finite) return addFinite(a, b);
  return addSpecial(a, b);
}

}  // namespace

Extended Extended::fromParts(bool negative, std::int32_t exponent, std::uint64_t significand) {
  Extended x;
  x.negative_ = negative;
  if (significand == 0) return x;  // a zero of the given sign
  const int shift = __builtin_clzll(significand);
  const std::int64_t normalisedExponent = std::int64_t{exponent} - shift;
  if (normalisedExponent < -kExponentLimit) return x;
  if (normalisedExponent > kExponentLimit) return infinity(negative);
  x.kind_ = Kind::finite;
  x.exponent_ = static_cast<std::int32_t>(normalisedExponent);
  x.significand_ = significand << shift;
  return x;
}

Extended Extended::fromInt(std::int32_t value) {
  const bool isNegative = value < 0;
  const std::int64_t wide = value;
  const auto magnitude = static_cast<std::uint64_t>(isNegative ? -wide : wide);
  return fromParts(isNegative, 63, magnitude);
}

Extended operator+(Extended a, Extended b) { return add(a, b); }

Extended operator-(Extended a, Extended b) {
  if (isNaN(b)) return propagateNaN(a, b);
  return add(a, -b);
}

Extended operator-(Extended a) {
  a.negative_ = !a.negative_;
  return a;
}

Extended abs(Extended a) {
  a.negative_ = false;
  return a;
}

Extended operator*(Extended a, Extended b) {
  using Kind = Extended::Kind;
  if (isNaN(a) || isNaN(b)) return propagateNaN(a, b);
  const bool negative = a.negative() != b.negative();
  if (a.kind() == Kind::infinity || b.kind() == Kind::infinity) {
    if (a.kind() == Kind::zero || b.kind() == Kind::zero) return defaultNaN();
    return Extended::infinity(negative);
  }
  if (a.kind() == Kind::zero || b.kind() == Kind::zero) {
    return Extended::zero(negative);
  }
  // sigA × sigB is exact in 128 bits; it weighs 2^(ea − 63 + eb − 63), so bit 127
  // weighs 2^(ea + eb + 1).
  const Uint128 product = multiply64To128(a.significand(), b.significand());
  return detail::roundPack(negative, std::int64_t{a.exponent()} + b.exponent() + 1, product, false);
}

Extended operator/(Extended a, Extended b) {
  using Kind = Extended::Kind;
  if (isNaN(a) || isNaN(b)) return propagateNaN(a, b);
  const bool negative = a.negative() != b.negative();
  if (a.kind() == Kind::infinity) {
    return b.kind() == Kind::infinity ? defaultNaN() : Extended::infinity(negative);
  }
  if (b.kind() == Kind::infinity) return Extended::zero(negative);
  if (b.kind() == Kind::zero) {
    return a.kind() == Kind::zero ? defaultNaN() : Extended::infinity(negative);
  }
  if (a.kind() == Kind::zero) return Extended::zero(negative);

  // quotient = floor(sigA × 2^126 / sigB), formed in two steps of 128-by-64 division:
  // sigA × 2^64 / sigB has 64 or 65 bits, the remainder (below sigB) gives 62 more.
  // The ratio lies in (1/2, 2), so the quotient has 126 or 127 bits, ample for the
  // rounding bit; the final remainder is the sticky bit. Bit 64 of the first step is
  // sigA ≥ sigB; taking sigB away once leaves a dividend whose quotient fits in 64 bits.
  const std::uint64_t divisor = b.significand();
  const bool carry = a.significand() >= divisor;
  const std::uint64_t first = carry ? a.significand() - divisor : a.significand();
  const Division64 high = divide128By64(Uint128{first, 0}, divisor);
  const Division64 low = divide128By64(placed(high.remainder, 62), divisor);
  Uint128 quotient = shiftLeft128(Uint128{carry ? 1U : 0U, high.quotient}, 62);
  quotient.low |= low.quotient;  // below 2^62: into the bits the shift left clear
  const bool sticky = low.remainder != 0;
  // sigA / sigB × 2^(ea − eb) = quotient × 2^(ea − eb − 126): bit 127 weighs 2^(ea − eb + 1).
  return detail::roundPack(negative, std::int64_t{a.exponent()} - b.exponent() + 1, quotient, sticky);
}

Extended sqrt(Extended a) {
  using Kind = Extended::Kind;
  if (isNaN(a)) return a;
  if (a.kind() == Kind::zero) return a;  // sqrt(−0) is −0
  if (a.negative()) return defaultNaN();
  if (a.kind() == Kind::infinity) return a;

  // a = sig × 2^t with t = e − 63. With N = sig × 2^k, k = 63 or 64 so that t − k is
  // even, N lies in [2^126, 2^128) and sqrt(a) = sqrt(N) × 2^((t − k)/2). The integer
  // square root s of N has exactly 64 bits, and the exact remainder r = N − s² decides
  // the rounding: sqrt(N) > s + 1/2 exactly when N > s² + s + 1/4, that is r > s (both
  // integers); sqrt(N) is never exactly s + 1/2, so r > s gives the rounding bit and
  // r ≠ 0 the sticky bit below it.
  const std::int64_t t = std::int64_t{a.exponent()} - 63;
  const int k = 64 - static_cast<int>(t & 1);
  const RootRemainder root = squareRoot128(placed(a.significand(), k));
  const Uint128 sig{root.root, root.remainder > Uint128{0, root.root} ? kTopBit : 0};
  // sig × 2^(E − 127) = s × 2^((t − k)/2) gives E = (t − k)/2 + 63; t − k is even.
  return detail::roundPack(false, (t - k) / 2 + 63, sig, root.remainder != Uint128{});
}

std::partial_ordering operator<=>(Extended a, Extended b) {
  using Kind = Extended::Kind;
  if (isNaN(a) || isNaN(b)) return std::partial_ordering::unordered;
  const bool aZero = a.kind() == Kind::zero;
  const bool bZero = b.kind() == Kind::zero;
  if (aZero && bZero) return std::partial_ordering::equivalent;  // +0 == −0
  // Order by sign first (a zero counts as neither), then by magnitude.
  const int aSign = aZero ? 0 : (a.negative() ? -1 : 1);
  const int bSign = bZero ? 0 : (b.negative() ? -1 : 1);
  if (aSign != bSign) {
    return aSign < bSign ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  // Same nonzero sign: compare magnitudes, infinity above every finite value.
  auto magnitudeOrder = [](Extended x, Extended y) -> int {
    const bool xInf = x.kind() == Kind::infinity;
    const bool yInf = y.kind() == Kind::infinity;
    if (xInf || yInf) return xInf == yInf ? 0 : (xInf ? 1 : -1);
    if (x.exponent() != y.exponent()) return x.exponent() < y.exponent() ? -1 : 1;
    if (x.significand() != y.significand()) return x.significand() < y.significand() ? -1 : 1;
    return 0;
  };
  int order = magnitudeOrder(a, b);
  if (aSign < 0) order = -order;
  if (order == 0) return std::partial_ordering::equivalent;
  return order < 0 ? std::partial_ordering::less : std::partial_ordering::greater;
}

bool operator==(Extended a, Extended b) { return std::is_eq(a <=> b); }

// ---- Narrowing -------------------------------------------------------------------

namespace {

// A binary interchange format, as narrowing needs it.
struct BinaryFormat {
  // Read through the template argument of roundToFormat, which cppcheck does not follow.
  // cppcheck-suppress unusedStructMember
  int significandBits;  // with the leading bit: 53 for double, 24 for single
  // cppcheck-suppress unusedStructMember
  int exponentBits;  // 11 for double, 8 for single
};
constexpr BinaryFormat kDoubleFormat{53, 11};
constexpr BinaryFormat kSingleFormat{24, 8};

struct NarrowedBits {
  std::uint64_t bits;
  bool overflow;
};

// Rounds x once to the format, to nearest, ties to even. A value below the normal
// range is rounded directly to the subnormal precision (never first to the normal
// precision), so there is no double rounding. A finite value whose rounded
// magnitude, with the exponent unbounded, reaches 2^(maxExponent + 1) overflows to
// the infinity of its sign. The format is a template argument so that each narrowing
// is compiled with its constants folded.
template <BinaryFormat format>
NarrowedBits roundToFormat(Extended x) {
  using Kind = Extended::Kind;
  constexpr int fractionBits = format.significandBits - 1;
  constexpr int bias = (1 << (format.exponentBits - 1)) - 1;
  constexpr int maxBiased = (1 << format.exponentBits) - 1;
  constexpr int width = 1 + format.exponentBits + fractionBits;
  const std::uint64_t sign = x.negative() ? std::uint64_t{1} << (width - 1) : 0;
  constexpr std::uint64_t infinityBits = std::uint64_t(maxBiased) << fractionBits;

  if (x.kind() == Kind::finite && x.exponent() >= 1 - bias && x.exponent() < maxBiased - bias) {
    // The normal range, the common case: a fixed shift, and the only carry that can
    // change the exponent is the rounding up to 2^(e + 1), which the encoding absorbs
    // (an all-ones fraction plus one carries into the exponent field).
    constexpr int shift = 64 - format.significandBits;
    constexpr std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const std::uint64_t sig = x.significand();
    const std::uint64_t rest = sig & ((std::uint64_t{1} << shift) - 1);
    // Drop the implicit leading bit: the biased exponent is added in its place.
    std::uint64_t fraction = (sig >> shift) - (std::uint64_t{1} << fractionBits);
    if (detail::roundsUp(fraction, rest, half, false)) ++fraction;
    const auto biased = static_cast<std::uint64_t>(std::int64_t{x.exponent()} + bias);  // 1 to maxBiased − 1
    const std::uint64_t bits = (biased << fractionBits) + fraction;
    // A carry out of the largest exponent reaches the infinity pattern: overflow.
    return {sign | bits, bits == infinityBits};
  }

  switch (x.kind()) {
    case Kind::zero:
      return {sign, false};
    case Kind::infinity:
      return {sign | infinityBits, false};
    case Kind::nan: {
      // The upper fraction bits of the payload survive, with the quiet bit set.
      const std::uint64_t payload = (x.significand() << 1) >> (64 - fractionBits);
      const std::uint64_t quiet = std::uint64_t{1} << (fractionBits - 1);
      return {sign | infinityBits | quiet | payload, false};
    }
    case Kind::finite:
      break;
  }

  // x = sig × 2^(e − 63). The result counts units of 2^(e − fractionBits) in the
  // normal range and of the smallest subnormal 2^(1 − bias − fractionBits) below it.
  const std::int64_t e = x.exponent();
  const std::int64_t minExponent = 1 - bias;
  std::int64_t shift = 64 - format.significandBits;
  if (e < minExponent) shift += minExponent - e;
  if (shift > 64) return {sign, false};  // below half the smallest subnormal

  // shift lies in [64 − significandBits, 64]; at 64 no unit is kept and the whole
  // significand is the rest.
  const std::uint64_t sig = x.significand();
  const bool keepsUnits = shift < 64;
  auto units = keepsUnits ? sig >> shift : 0;
  const std::uint64_t rest = keepsUnits ? sig & ((std::uint64_t{1} << shift) - 1) : sig;
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (detail::roundsUp(units, rest, half, false)) ++units;

  std::int64_t biased;
  if (e < minExponent) {
    // Subnormal: units ≤ 2^fractionBits; exactly 2^fractionBits is the smallest
    // normal number, which the same bit pattern encodes.
    biased = 0;
  } else {
    biased = e + bias;
    if (units == std::uint64_t{1} << format.significandBits) {  // rounded up to 2^(e+1)
      units >>= 1;
      ++biased;
    }
    if (biased >= maxBiased) return {sign | infinityBits, true};
    units -= std::uint64_t{1} << fractionBits;  // drop the implicit leading bit
  }
  return {sign | ((std::uint64_t(biased) << fractionBits) + units), false};
}

}  // namespace

DoubleResult toDouble(Extended x) {
  const NarrowedBits n = roundToFormat<kDoubleFormat>(x);
  return {std::bit_cast<double>(n.bits), n.overflow};
}

SingleResult toSingle(Extended x) {
  const NarrowedBits n = roundToFormat<kSingleFormat>(x);
  return {std::bit_cast<float>(static_cast<std::uint32_t>(n.bits)), n.overflow};
}

}  // namespace testg::numeric
