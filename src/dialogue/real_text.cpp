#include "dialogue/real_text.h"

#include <array>
#include <charconv>
#include <string_view>
#include <system_error>

namespace testg::dialogue {

// From the shortest digits d1 d2 ... dn and the exponent e of d1.d2...dn x 10^e, the
// plain form (digits and a point, ".0" after a whole number) or the exponent form,
// whichever is shorter; the plain form on a tie.
void appendReal(std::string& text, double value) {
  std::array<char, 32> scientific{};
  const auto written = std::to_chars(scientific.data(), scientific.data() + scientific.size(), value,
                                     std::chars_format::scientific);
  const std::string_view exponentForm(scientific.data(),
                                      static_cast<std::size_t>(written.ptr - scientific.data()));

  // "-d.ddde+XX": the sign, the digits without the point, the exponent.
  const std::size_t e = exponentForm.find('e');
  const bool negative = exponentForm.front() == '-';
  std::string_view mantissa = exponentForm.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  std::array<char, 20> digits{};
  std::size_t n = 0;
  for (const char c : mantissa) {
    if (c != '.') digits[n++] = c;
  }
  int exponent = 0;
  const std::string_view exponentText = exponentForm.substr(e + 1);
  std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                  exponentText.data() + exponentText.size(), exponent);

  // The plain form's length, known before it is written: most reals of a line take it.
  const std::string_view all(digits.data(), n);
  const std::size_t sign = negative ? 1 : 0;
  const auto whole = static_cast<std::size_t>(exponent < 0 ? 0 : exponent + 1);  // digits before the point
  std::size_t plainSize = 0;
  if (exponent < 0) {
    plainSize = sign + 2 + static_cast<std::size_t>(-exponent - 1) + n;
  } else if (whole >= n) {
    plainSize = sign + whole + 2;
  } else {
    plainSize = sign + n + 1;
  }
  if (plainSize > exponentForm.size()) {
    text += exponentForm;
    return;
  }
  if (negative) text += '-';
  if (exponent < 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += all;
  } else if (whole >= n) {
    text += all;
    text.append(whole - n, '0');
    text += ".0";
  } else {
    text += all.substr(0, whole);
    text += '.';
    text += all.substr(whole);
  }
}

std::string realText(double value) {
  std::string text;
  appendReal(text, value);
  return text;
}

}  // namespace testg::dialogue
