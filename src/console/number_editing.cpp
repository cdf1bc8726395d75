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

// Every nonzero value is first rounded to 16 significant digits, whatever the format it
// is edited in: the double format shows all of them, the single format rounds them
// again to its 7.
constexpr int kExactDigits = 16;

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
  // A conversion widens every number exactly, but a not-a-number keeps its sign and
  // payload only on some processors (RISC-V gives its one canonical NaN): widen that by
  // its bits, as the x87 does.
  const auto bits = std::bit_cast<std::uint32_t>(value);
  if ((bits & 0x7F800000U) == 0x7F800000U && (bits & 0x007FFFFFU) != 0) {
    const std::uint64_t sign = static_cast<std::uint64_t>(bits >> 31) << 63;
    const std::uint64_t fraction = static_cast<std::uint64_t>(bits & 0x007FFFFFU) << 29;
    return editReal(std::bit_cast<double>(sign | kExponentMask | fraction), format);
  }
  return editReal(static_cast<double>(value), format);
}

namespace {

// The marker of an infinity or a not-a-number, filled with full stops to W − 2
// characters; no sign.
EditedText editNonFinite(std::uint64_t bits, const RealFormat& format) {
  EditedText text;
  const bool infinity = (bits & ~(kSignMask | kExponentMask)) == 0;
  putMarker(text, infinity ? "1#INF" : bits == kIndefinite ? "1#IND" : "1#NAN", format.width);
  return text;
}

// Rounds the 16 digits to the first `significant`, half up on the first dropped digit
// alone; the dropped positions become 0. A carry out of the first digit (all kept digits
// 9) gives 1 and zeros, one power of ten more.
void roundToSignificant(DecimalDigits& decimal, int significant) {
  if (significant >= kExactDigits) return;
  const auto at = [&decimal](int i) -> char& { return decimal.digits[static_cast<std::size_t>(i)]; };
  const bool roundUp = at(significant) >= '5';
  for (int i = significant; i < kExactDigits; ++i) at(i) = '0';
  if (!roundUp) return;
  int i = significant - 1;
  for (; i >= 0 && at(i) == '9'; --i) at(i) = '0';
  if (i >= 0) {
    ++at(i);
  } else {
    at(0) = '1';
    ++decimal.exponent;
  }
}

// The digit at each position of the edited number: the significant digits, then zeros.
// A text shows each position in a character of its own, so positions up to the text's
// capacity are all it can show; the builder drops whatever lies beyond.
class ShownDigits {
 public:
  ShownDigits(const DecimalDigits& decimal, int significant) {
    shown_.fill('0');
    std::copy_n(decimal.digits.begin(), significant, shown_.begin());
  }
  [[nodiscard]] char first() const { return shown_[0]; }
  // The digits at positions first to first + count − 1 (from 0).
  [[nodiscard]] std::string_view run(int first, int count) const {
    const auto start = std::min(static_cast<std::size_t>(first), shown_.size());
    return {shown_.data() + start, std::min(static_cast<std::size_t>(count), shown_.size() - start)};
  }

 private:
  std::array<char, EditedText{}.chars.size()> shown_{};
};

// The fixed form: k integer digits, a full stop, D decimals.
void putFixed(TextBuilder& builder, const ShownDigits& digits, int k, const RealFormat& format) {
  builder.put(digits.run(0, k));
  builder.put('.');
  builder.put(digits.run(k, format.decimals));
}

// The exponent form: one digit, a full stop, D decimals, E, the exponent's sign and at
// least E digits of it.
void putExponentForm(TextBuilder& builder, const ShownDigits& digits, int exponent,
                     const RealFormat& format) {
  builder.put(digits.first());
  builder.put('.');
  builder.put(digits.run(1, format.decimals));
  builder.put('E');
  builder.put(exponent < 0 ? '-' : '+');
  std::array<char, 8> exponentDigits{};
  const auto result = std::to_chars(exponentDigits.data(), exponentDigits.data() + exponentDigits.size(),
                                    exponent < 0 ? -exponent : exponent);
  const auto count = static_cast<int>(result.ptr - exponentDigits.data());
  for (int i = count; i < format.exponentDigits; ++i) builder.put('0');
  builder.put(std::string_view(exponentDigits.data(), static_cast<std::size_t>(count)));
}

}  // namespace

EditedText editReal(double value, const RealFormat& format) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if ((bits & kExponentMask) == kExponentMask) return editNonFinite(bits, format);

  const bool negative = (bits & kSignMask) != 0;
  const std::uint64_t magnitudeBits = bits & ~kSignMask;
  const bool zero = magnitudeBits == 0;

  DecimalDigits decimal{};
  decimal.digits.fill('0');
  decimal.exponent = 0;
  if (!zero) decimal = exactDigits(std::bit_cast<double>(magnitudeBits));

  // The form follows the 16-digit value and stays even when the rounding below carries.
  const bool fixedForm = decimal.exponent >= 1 && decimal.exponent < format.width - format.decimals - 1;
  const int significant = std::min(format.significantDigits, kExactDigits);
  roundToSignificant(decimal, significant);
  const ShownDigits digits(decimal, significant);

  EditedText text;
  TextBuilder builder(text);
  if (negative && !zero) builder.put('-');
  if (fixedForm) {
    putFixed(builder, digits, decimal.exponent, format);
  } else {
    putExponentForm(builder, digits, zero ? 0 : decimal.exponent - 1, format);
  }
  builder.finish();
  return text;
}

}  // namespace testg::console
