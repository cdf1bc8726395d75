#include "numeric/elementary.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "numeric/big_integer.h"
#include "numeric/extended.h"
#include "numeric/round_pack.h"

namespace testg::numeric {

namespace {

// ±2^power × value, for a nonzero value < 2^63: exact.
Extended scaled(std::uint64_t value, std::int32_t power) {
  return Extended::fromParts(false, 63 + power, value);
}

// atan(y) for 0 ≤ y ≤ 1. Each halving atan(y) = 2 atan(y / (1 + sqrt(1 + y²))) brings y
// below 1/8 in at most three steps; there the odd Taylor series, whose terms fall by
// y² ≤ 2^-6 each, is within 2^-66 of atan(y) / y after eleven terms. Summed from the
// smallest term by Horner's rule.
Extended atanOfReduced(Extended y) {
  const Extended one = Extended::fromInt(1);
  const Extended eighth = scaled(1, -3);
  std::int32_t halvings = 0;
  while (y > eighth) {
    y = y / (one + sqrt(one + y * y));
    ++halvings;
  }
  constexpr std::size_t kTerms = 11;
  // 1/(2k + 1), each rounded once, made on the first call.
  static const std::array<Extended, kTerms> kReciprocals = [&one] {
    std::array<Extended, kTerms> reciprocals{};
    for (std::size_t k = 0; k < kTerms; ++k)
      reciprocals[k] = one / Extended::fromInt(static_cast<std::int32_t>(2 * k + 1));
    return reciprocals;
  }();
  const Extended y2 = y * y;
  Extended sum = kReciprocals[kTerms - 1];
  for (std::size_t k = kTerms - 1; k-- > 0;) sum = kReciprocals[k] - y2 * sum;
  return Extended::fromParts(false, 63 + halvings, 1) * (y * sum);
}

}  // namespace

Extended pi() {
  // pi = 0x3.243F6A8885A308D313198A2E... The 64 bits from the leading one are
  // 0xC90FDAA22168C234, followed by 0xC4C6...: above half, so rounded up.
  constexpr std::uint64_t kPiSignificand = 0xC90FDAA22168C235;
  return Extended::fromParts(false, 1, kPiSignificand);
}

Extended atan(Extended y) {
  using Kind = Extended::Kind;
  if (y.kind() == Kind::nan || y.kind() == Kind::zero) return y;
  const Extended halfPi = Extended::fromParts(false, 0, pi().significand());
  const bool negative = y.negative();
  const Extended magnitude = abs(y);
  Extended result;
  if (y.kind() == Kind::infinity) {
    result = halfPi;
  } else if (magnitude > Extended::fromInt(1)) {
    // pi/2 − atan(1/y) is at least pi/4: the subtraction loses no digit.
    result = halfPi - atanOfReduced(Extended::fromInt(1) / magnitude);
  } else {
    result = atanOfReduced(magnitude);
  }
  return negative ? -result : result;
}

Extended squareDeficit(std::uint32_t whole, std::uint32_t scale, double g) {
  assert(whole >= 1 && scale >= 1 && scale < (1U << 16));
  const auto bits = std::bit_cast<std::uint64_t>(g);
  const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) return fraction == 0 ? Extended::infinity(true) : Extended::fromDouble(g);
  // |g| = M × 2^e with M < 2^53.
  const std::uint64_t M = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const std::int32_t e = biased == 0 ? -1074 : biased - 1075;
  if (M == 0) return Extended::fromParts(false, 63, whole);
  const std::int32_t twoE = 2 * e;

  // The common case, g of order one: both terms, as integers at weight 2^(2e), fit in
  // 128 bits (whole × 2^(-2e) below 2^128, scale × M² below 2^122), where the difference
  // is exact.
  if (twoE <= 0 && -twoE + std::bit_width(whole) <= 127) {
    const detail::Uint128 square = detail::multiply64To128(M, M);
    const detail::Uint128 lowScaled = detail::multiply64To128(square.low, scale);
    const detail::Uint128 B{square.high * scale + lowScaled.high, lowScaled.low};
    const detail::Uint128 A = detail::shiftLeft128(detail::Uint128{0, whole}, -twoE);
    const bool negative = A < B;
    const detail::Uint128 difference = negative ? detail::subtract128(B, A) : detail::subtract128(A, B);
    if (difference == detail::Uint128{}) return Extended{};
    return detail::roundPack(negative, std::int64_t{twoE} + 127, difference, false);
  }

  // Otherwise whole − B × 2^(2e) with B = scale × M² < 2^122. Outside −200 ≤ 2e ≤ 60 one term is
  // below one unit of the other's last place, and the rounding depends only on that
  // term being nonzero and below the unit. Below −200, B × 2^(2e) < 2^-78 lies below
  // half a unit of every 64-bit value just below whole ≥ 1, and so does B × 2^-200,
  // which takes its place. Above 60, whole < 2^32 lies within one unit 2^(2e) of
  // B × 2^(2e) ≥ 2^164, far below its last place: the difference is formed at 2e = 60,
  // with whole also below that unit, and its exponent raised by 2e − 60. Both terms
  // are then integers at weight 2^low of at most 232 bits.
  const std::int32_t clamped = twoE < -200 ? -200 : (twoE > 60 ? 60 : twoE);
  const std::int32_t raised = twoE > 60 ? twoE - 60 : 0;
  const std::int32_t low = clamped < 0 ? clamped : 0;
  using Big = detail::BigInteger<4>;
  auto shifted = [](Big value, std::int32_t count) {
    for (; count >= 63; count -= 63) value.multiplyWord(std::uint64_t{1} << 63);
    value.multiplyWord(std::uint64_t{1} << count);
    return value;
  };
  Big B(M);
  B.multiplyWord(M);
  B.multiplyWord(scale);
  B = shifted(B, clamped - low);
  Big difference = shifted(Big(whole), -low);
  const bool negative = compare(difference, B) < 0;
  if (negative) {
    B.subtract(difference);
    difference = B;
  } else {
    difference.subtract(B);
  }
  assert(!difference.overflowed());
  if (difference.isZero()) return Extended{};
  // The top 128 bits and a sticky bit for the rest, weighing 2^(from + low + raised).
  const std::size_t length = difference.bitLength();
  const std::size_t from = length > 128 ? length - 128 : 0;
  const detail::StickyUint128 top = difference.bitsFrom(from);
  const std::int64_t weight = static_cast<std::int64_t>(from) + low + raised;
  return detail::roundPack(negative, weight + 127, top.value, top.sticky);
}

}  // namespace testg::numeric
