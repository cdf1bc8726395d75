#pragma once

#include <compare>
#include <cstdint>

namespace testg::numeric {

namespace detail {
struct ExtendedBuilder;  // builds values whose significand is known to be normalised
}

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
