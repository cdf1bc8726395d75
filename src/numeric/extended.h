#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace testg::numeric {

namespace detail {
struct ExtendedBuilder;  // builds values whose significand is known to be normalised

// The leading bit of a normalised 64-bit significand.
inline constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
}  // namespace detail

// A value of the 80-bit extended format, emulated exactly in integer arithmetic so
// that every host gives the same bits: a sign, a 64-bit significand with an explicit
// leading bit, and a binary exponent whose range is wider than the x87 format's, so
// that no intermediate result of this program overflows or underflows.
//
// Every operation returns the exact result rounded once to 64 significant bits, to
// nearest, ties to even. Zeros are signed; infinities and NaN follow IEEE 754.
class Extended {
 public:
  constexpr Extended() = default;  // +0

  static Extended fromDouble(double value);     // exact
  static Extended fromInt(std::int32_t value);  // exact
  static Extended zero(bool negative);
  static Extended infinity(bool negative);

  friend Extended operator+(Extended a, Extended b);
  friend Extended operator-(Extended a, Extended b);
  friend Extended operator*(Extended a, Extended b);
  friend Extended operator/(Extended a, Extended b);
  friend Extended operator-(Extended a);
  friend Extended sqrt(Extended a);
  friend Extended abs(Extended a);

  friend std::partial_ordering operator<=>(Extended a, Extended b);
  friend bool operator==(Extended a, Extended b);

  // Representation, for narrowing and for tests.
  enum class Kind : std::uint8_t { zero, finite, infinity, nan };
  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] bool negative() const { return negative_; }
  // value = significand × 2^(exponent − 63); the significand's top bit is set for finite values
  [[nodiscard]] std::int32_t exponent() const { return exponent_; }
  [[nodiscard]] std::uint64_t significand() const { return significand_; }

  // Builds the value ±significand × 2^(exponent − 63) from a normalised significand.
  static Extended fromParts(bool negative, std::int32_t exponent, std::uint64_t significand);

 private:
  friend struct detail::ExtendedBuilder;

  Kind kind_ = Kind::zero;
  bool negative_ = false;
  std::int32_t exponent_ = 0;
  std::uint64_t significand_ = 0;
};

// Inline: every store point reloads its double through here, so the call would cost
// as much as the conversion.
inline Extended Extended::zero(bool negative) {
  Extended x;
  x.negative_ = negative;
  return x;
}

inline Extended Extended::infinity(bool negative) {
  Extended x;
  x.kind_ = Kind::infinity;
  x.negative_ = negative;
  x.significand_ = detail::kTopBit;
  return x;
}

inline Extended Extended::fromDouble(double value) {
  using detail::kTopBit;
  constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool isNegative = (bits >> 63) != 0;
  const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    if (fraction == 0) return infinity(isNegative);
    // Loading a NaN quietens it and keeps its payload in the upper bits.
    Extended x;
    x.negative_ = isNegative;
    x.kind_ = Kind::nan;
    x.significand_ = kTopBit | kQuietBit | (fraction << 11);
    return x;
  }
  if (biased == 0) {
    // Zero or subnormal: fraction × 2^−1074, normalised by fromParts.
    return fromParts(isNegative, -1074 + 63, fraction);
  }
  // A normal number: the significand is already normalised.
  Extended x;
  x.negative_ = isNegative;
  x.kind_ = Kind::finite;
  x.exponent_ = biased - 1023;
  x.significand_ = (fraction | (std::uint64_t{1} << 52)) << 11;
  return x;
}

// Narrowing to double: nearest, ties to even, gradual underflow to subnormals and
// zero. A finite value that rounds beyond the double range (to 2^1024 or more with an
// unbounded exponent) is an overflow: `value` is then the infinity of its sign, and
// the store point that narrows must end the run with the floating-point error report.
struct DoubleResult {
  double value;
  bool overflow;
};
DoubleResult toDouble(Extended x);

// Narrowing to single, with the same rules for the single range.
struct SingleResult {
  float value;
  bool overflow;
};
SingleResult toSingle(Extended x);

}  // namespace testg::numeric
