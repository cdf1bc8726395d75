#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "console/console.h"

namespace testg::console {

namespace {

// The widest line: blank texts of any length up to it are views into this one.
constexpr std::string_view kBlankLine =
    "                                                                               ";
static_assert(kBlankLine.size() == 79);

constexpr std::uint64_t kExponentMask = 0x7FF0000000000000ULL;
constexpr std::uint64_t kSignMask = 0x8000000000000000ULL;
// The one not-a-number that gets its own marker: the default NaN of invalid operations.
constexpr std::uint64_t kIndefinite = 0xFFF8000000000000ULL;

constexpr int kExactDigits = 16;  // what one correctly rounded conversion gives

// Appends characters to an edited text, dropping any beyond its capacity. The length
// is counted here and handed over by finish(): a count of the builder's own stays in a
// register, where one in the text would be reloaded after every character stored.
class TextBuilder {
 public:
  explicit TextBuilder(EditedText& text) : text_(text), length_(text.length) {}
  void put(char c) {
    if (length_ < text_.chars.size()) text_.chars[length_++] = c;
  }
  void put(std::string_view run) {
    const std::size_t count = std::min(run.size(), text_.chars.size() - length_);
    std::copy_n(run.data(), count, text_.chars.data() + length_);
    length_ += count;
  }
  void finish() { text_.length = length_; }

 private:
  EditedText& text_;
  std::size_t length_;
};

// The value's magnitude as 0.d1 d2 ... d16 times ten to the power k, d1 not zero:
// the 16 significant digits come from one correctly rounded conversion (an exact
// halfway case goes to the even digit), so no floating-point arithmetic is involved.
struct DecimalDigits {
  std::array<char, kExactDigits> digits;
  int exponent;  // k
};

DecimalDigits exactDigits(double magnitude) {
  // "d.ddddddddddddddde-ddd": 1 + 1 + 15 + 2 + 3 characters.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::scientific, kExactDigits - 1);
  DecimalDigits out{};
  const char* p = buffer.data();
  out.digits[0] = *p++;
  ++p;  // the decimal point
  for (int i = 1; i < kExactDigits; ++i) out.digits[static_cast<std::size_t>(i)] = *p++;
  ++p;  // 'e'
  const bool negativeExponent = *p++ == '-';
  int exponent = 0;  // two or three digits
  for (; p < result.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  out.exponent = (negativeExponent ? -exponent : exponent) + 1;
  return out;
}

void putMarker(EditedText& text, std::string_view marker, int width) {
  TextBuilder builder(text);
  for (char c : marker) builder.put(c);
  for (int i = static_cast<int>(marker.size()); i < width - 2; ++i) builder.put('.');
  builder.finish();
}

}  // namespace

OutputItem OutputItem::blanks(std::size_t count) {
  return OutputItem(kBlankLine.substr(0, std::min(count, kBlankLine.size())));
}

EditedText editInteger(std::int32_t value) {
  EditedText text;
  const auto result = std::to_chars(text.chars.data(), text.chars.data() + text.chars.size(), value);
  text.length = static_cast<std::size_t>(result.ptr - text.chars.data());
  return text;
}

EditedText editReal(float value, const RealFormat& format) {
  return editReal(static_cast<double>(value), format);
}

EditedText editReal(double value, const RealFormat& format) {
  EditedText text;
  const auto bits = std::bit_cast<std::uint64_t>(value);

  if ((bits & kExponentMask) == kExponentMask) {
    const bool infinity = (bits & ~(kSignMask | kExponentMask)) == 0;
    putMarker(text, infinity ? "1#INF" : bits == kIndefinite ? "1#IND" : "1#NAN", format.width);
    return text;
  }

  const bool negative = (bits & kSignMask) != 0;
  const std::uint64_t magnitudeBits = bits & ~kSignMask;
  const bool zero = magnitudeBits == 0;

  DecimalDigits decimal{};
  decimal.digits.fill('0');
  decimal.exponent = 0;
  if (!zero) decimal = exactDigits(std::bit_cast<double>(magnitudeBits));

  // The form follows the 16-digit value and stays even when the rounding below carries.
  const bool fixedForm = decimal.exponent >= 1 && decimal.exponent < format.width - format.decimals - 1;

  // Rounding to the format's significant digits, half up on the first dropped digit.
  const int significant = std::min(format.significantDigits, kExactDigits);
  if (significant < kExactDigits) {
    const bool roundUp = decimal.digits[static_cast<std::size_t>(significant)] >= '5';
    for (int i = significant; i < kExactDigits; ++i) decimal.digits[static_cast<std::size_t>(i)] = '0';
    if (roundUp) {
      int i = significant - 1;
      for (; i >= 0 && decimal.digits[static_cast<std::size_t>(i)] == '9'; --i) {
        decimal.digits[static_cast<std::size_t>(i)] = '0';
      }
      if (i >= 0) {
        ++decimal.digits[static_cast<std::size_t>(i)];
      } else {  // all kept digits were 9: one power of ten more
        decimal.digits[0] = '1';
        ++decimal.exponent;
      }
    }
  }
  // Digit positions beyond the significant digits are written as 0.
  // The digit at each position: the significant digits, then zeros. A text shows each
  // position in a character of its own, so positions up to the text's capacity are all
  // it can show; the builder drops whatever lies beyond.
  std::array<char, EditedText{}.chars.size()> shown{};
  shown.fill('0');
  std::copy_n(decimal.digits.begin(), significant, shown.begin());
  const auto digits = [&shown](int first, int count) {
    const auto start = std::min(static_cast<std::size_t>(first), shown.size());
    return std::string_view(shown.data() + start,
                            std::min(static_cast<std::size_t>(count), shown.size() - start));
  };

  TextBuilder builder(text);
  if (negative && !zero) builder.put('-');
  if (fixedForm) {
    builder.put(digits(0, decimal.exponent));
    builder.put('.');
    builder.put(digits(decimal.exponent, format.decimals));
  } else {
    builder.put(shown[0]);
    builder.put('.');
    builder.put(digits(1, format.decimals));
    builder.put('E');
    const int exponent = zero ? 0 : decimal.exponent - 1;
    builder.put(exponent < 0 ? '-' : '+');
    std::array<char, 8> exponentDigits{};
    const auto result = std::to_chars(exponentDigits.data(), exponentDigits.data() + exponentDigits.size(),
                                      exponent < 0 ? -exponent : exponent);
    const int count = static_cast<int>(result.ptr - exponentDigits.data());
    for (int i = count; i < format.exponentDigits; ++i) builder.put('0');
    for (int i = 0; i < count; ++i) builder.put(exponentDigits[static_cast<std::size_t>(i)]);
  }
  builder.finish();
  return text;
}

}  // namespace testg::console
