#pragma once

// Conversion of one typed value's text into the number an input statement asked for.
// The scanner in console_in.cpp collects the text (blanks, separators, repeat counts,
// quotes and parentheses are its business); nothing here touches the console.
//
// Every conversion reads its text left to right and stops at the first fault it meets,
// so the failure code is that of the leftmost fault; only the range of the value, and
// the length limit of a real, are judged on the text as a whole.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "numeric/decimal.h"
#include "numeric/extended.h"
#include "numeric/powers.h"

namespace testg::console::input {

// The characters of the value being read. Only a value that runs over several reads
// (a parenthesised value over several lines, or a long line from a file) can reach the
// capacity; characters beyond it are consumed by the scanner and dropped here.
class ValueText {
 public:
  static constexpr std::size_t kCapacity = 260;

  void append(char c) {
    if (length_ < kCapacity) chars_[length_++] = c;
  }
  void append(std::string_view text) {
    const std::size_t count = std::min(text.size(), kCapacity - length_);
    std::copy_n(text.data(), count, chars_.data() + length_);
    length_ += count;
  }
  void clear() { length_ = 0; }
  [[nodiscard]] bool empty() const { return length_ == 0; }
  [[nodiscard]] std::string_view view() const { return {chars_.data(), length_}; }

 private:
  // Only the first length_ characters are ever read, so the rest needs no clearing.
  std::array<char, kCapacity> chars_;
  std::size_t length_ = 0;
};

// A converted value, or the code the input statement fails with.
template <typename T>
struct Conversion {
  T value{};
  std::optional<IoError> failure;
};

namespace detail {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isSign(char c) { return c == '+' || c == '-'; }

// 0 to 9, then A to Z in either case for 10 to 35; anything else is no digit at all (36).
inline std::uint32_t digitValue(char c) {
  if (isDigit(c)) return static_cast<std::uint32_t>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A') + 10;
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a') + 10;
  return 36;
}

// 10^0 to 10^18, for extending a mantissa's kept digits to 18.
inline constexpr std::array<std::uint64_t, 19> kTenPowers = numeric::powersOf<10, 19>();

}  // namespace detail

// An integer: an optional sign, decimal digits, and optionally a radix prefix ending in
// `#` (radix 2 to 36; 0 or no digits stands for 16) followed by digits of that radix.
// The digits accumulate in an unsigned 32-bit magnitude with a carry test at each digit.
// Without a prefix the magnitude must stay below 2^31; with one, every 32-bit pattern is
// a two's-complement value. The sign negates in 32 bits, so -16#80000000 is -2^31.
// Also used for repeat counts.
inline Conversion<std::int32_t> convertInteger(std::string_view text) {
  using R = Conversion<std::int32_t>;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && detail::isSign(text[i])) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t radix = 10;
  bool prefixed = false;
  std::uint32_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#') {
      if (prefixed) return R{0, IoError::multipleRadix};
      radix = magnitude == 0 ? 16 : magnitude;
      if (radix < 2 || radix > 36) return R{0, IoError::illegalRadix};
      prefixed = true;
      magnitude = 0;
      continue;
    }
    // Before the prefix the radix is 10, so letters there are no digits either.
    const std::uint32_t digit = detail::digitValue(c);
    if (digit >= radix) return R{0, IoError::invalidInteger};
    const std::uint64_t next = std::uint64_t{magnitude} * radix + digit;
    if (next > UINT32_MAX) return R{0, IoError::integerOverflow};
    magnitude = static_cast<std::uint32_t>(next);
  }
  // Tested only once the whole text is known good: 2147483648x is an invalid integer.
  if (!prefixed && magnitude > INT32_MAX) return R{0, IoError::integerOverflow};
  const std::uint32_t bits = negative ? 0U - magnitude : magnitude;
  return R{static_cast<std::int32_t>(bits), std::nullopt};
}

// The longest text a real may have.
inline constexpr std::size_t kRealTextLimit = 100;
// The written exponent saturates here; beyond it the decimal conversion's own limits
// on the power of ten decide (overflow, or zero).
inline constexpr std::int32_t kExponentSaturation = 16383;
// Significant digits kept of a mantissa; further digits are dropped, not rounded.
inline constexpr int kKeptDigits = 18;

// A real: an optional sign; a mantissa of digits with at most one decimal point; an
// optional exponent, E or D in either case with an optional sign, or a bare sign, and
// at least one digit. A mantissa without any digit reads as zero (a lone sign, a lone
// point, E5), but a second point before any digit is F6102; every other departure from
// the form is F6103. The first 18 significant digits, extended with zeros to exactly
// 18, times ten to the power p go to the exact decimal conversion, where p is the
// written exponent plus the digits before the point, minus the leading zeros (those
// after the point included), minus 18. Zero is always positive zero.
inline Conversion<double> convertReal(std::string_view text) {
  using R = Conversion<double>;
  if (text.size() > kRealTextLimit) return R{0.0, IoError::invalidReal};
  const std::size_t n = text.size();
  std::size_t i = 0;
  bool negative = false;
  if (i < n && detail::isSign(text[i])) {
    negative = text[i] == '-';
    ++i;
  }

  bool anyDigit = false;
  bool significant = false;
  std::int32_t leadingZeros = 0;
  int kept = 0;
  std::uint64_t digits = 0;
  // One run of digits, before or after the point: zeros before the first significant
  // digit are counted, the first 18 significant digits are kept, later ones dropped.
  const auto takeDigits = [&]() {
    const std::size_t start = i;
    for (; i < n && detail::isDigit(text[i]); ++i) {
      const char c = text[i];
      if (!significant) {
        if (c == '0') {
          ++leadingZeros;
          continue;
        }
        significant = true;
      }
      if (kept < kKeptDigits) {
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        ++kept;
      }
    }
    if (i > start) anyDigit = true;
    return static_cast<std::int32_t>(i - start);  // at most kRealTextLimit
  };
  const std::int32_t digitsBeforePoint = takeDigits();
  if (i < n && text[i] == '.') {
    ++i;
    takeDigits();
    if (i < n && text[i] == '.') return R{0.0, anyDigit ? IoError::invalidReal : IoError::realIndefinite};
  }

  std::int32_t exponent = 0;
  if (i < n) {
    bool exponentNegative = false;
    const char c = text[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++i;
      if (i < n && detail::isSign(text[i])) exponentNegative = text[i++] == '-';
    } else if (detail::isSign(c)) {
      exponentNegative = c == '-';
      ++i;
    } else {
      return R{0.0, IoError::invalidReal};
    }
    bool exponentDigit = false;
    for (; i < n && detail::isDigit(text[i]); ++i) {
      exponentDigit = true;
      exponent = std::min(exponent * 10 + (text[i] - '0'), kExponentSaturation);
    }
    if (!exponentDigit || i < n) return R{0.0, IoError::invalidReal};
    if (exponentNegative) exponent = -exponent;
  }

  if (digits == 0) return R{0.0, std::nullopt};  // no digit, or only zeros
  digits *= detail::kTenPowers[static_cast<std::size_t>(kKeptDigits - kept)];
  const std::int32_t p = exponent + digitsBeforePoint - leadingZeros - kKeptDigits;
  const numeric::DecimalResult result = numeric::decimalToDouble(digits, p);
  if (result.overflow) return R{0.0, IoError::realOverflow};
  if (result.value == 0.0) return R{0.0, std::nullopt};  // underflow: positive zero
  return R{negative ? -result.value : result.value, std::nullopt};
}

// The bound of a single read: the double nearest 3.402823466385289E38, one double
// above the largest single. Only a magnitude strictly greater is out of range.
inline constexpr double kSingleLimit = 3.402823466385289E38;

// A real read for a single: range-checked as a double, then rounded to the nearest
// single, so every written form of one number gives the same single. The range check
// is the only one: the bound lies one double (2^75) above the largest single, far below
// the halfway point to 2^128 (2^103 above it), so every double within it rounds to a
// finite single and the narrowing never overflows.
inline Conversion<float> narrowToSingle(double value) {
  using R = Conversion<float>;
  if (value > kSingleLimit || value < -kSingleLimit) return R{0.0F, IoError::realOverflow};
  return R{numeric::toSingle(numeric::Extended::fromDouble(value)).value, std::nullopt};
}

}  // namespace testg::console::input
