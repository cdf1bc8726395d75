// Number editing: what editInteger and editReal give for a value on its own.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "console/console.h"

namespace testg::console {
namespace {

// Checks the text of a number on its own, before a field or a line is added around it. Each test
// walks a table of values and expected texts, calls editReal or editInteger directly and compares
// the view of the result, so no console or port takes part. Doubles and singles both go through
// editReal and differ in the format passed: kDoubleFormat yields 16 significant digits and a
// three-digit exponent, kSingleFormat seven digits and a two-digit exponent. The tables share no
// state, and a failing row prints its label or its value.
struct DoubleCase {
  const char* what;
  double value;
  std::string_view text;
};

// Magnitudes from 1 to just below 10^7 take the fixed form with 15 decimals; zero and the rest
// take the exponent form. Places beyond the 16 significant digits are filled with zeros: the
// double just below 10^7 has seven integer digits, so nine decimals carry digits
// (9999999.999999998) and six zeros follow.
TEST(EditReal, Doubles) {
  const DoubleCase cases[] = {
      {"fixed form", 12.5, "12.500000000000000"},
      {"zero", 0.0, "0.000000000000000E+000"},
      {"negative zero has no sign", -0.0, "0.000000000000000E+000"},
      {"negative", -3.25, "-3.250000000000000"},
      {"seven integer digits", 1234567.891, "1234567.891000000000000"},
      {"negative with seven integer digits", -1234567.891, "-1234567.891000000000000"},
      {"small", 0.000123, "1.230000000000000E-004"},
      {"large", 1.0E+20, "1.000000000000000E+020"},
      {"one is fixed", 1.0, "1.000000000000000"},
      {"below one is exponent form", 0.5, "5.000000000000000E-001"},
      {"last fixed", 9999999.0, "9999999.000000000000000"},
      {"first exponent form above", 10000000.0, "1.000000000000000E+007"},
      {"16 digits restore 100.1", 100.1, "100.100000000000000"},
      {"one third", 1.0 / 3.0, "3.333333333333333E-001"},
      // Stored as 9.99999999999999954748...E-7 and 9.99999999999999983222...E+23: their 16
      // digits reach the next power of ten.
      {"rounding reaches the next power of ten", 1.0E-6, "1.000000000000000E-006"},
      {"rounding reaches the next power of ten, large", 1.0E24, "1.000000000000000E+024"},
      {"just below one", std::nextafter(1.0, 0.0), "9.999999999999999E-001"},
      {"just below the switch to exponent form", std::nextafter(10000000.0, 0.0), "9999999.999999998000000"},
      {"negative exponent form", -0.0625, "-6.250000000000000E-002"},
      {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "4.940656458412465E-324"},
      {"largest double", std::numeric_limits<double>::max(), "1.797693134862316E+308"},
      {"largest negative", std::numeric_limits<double>::lowest(), "-1.797693134862316E+308"},
      // Exactly halfway between two 16-digit values: the even neighbour is taken.
      {"halfway, even below", 1234567.0 + 1.0 / 1024.0, "1234567.000976562000000"},   // ...0009765625
      {"halfway, even above", 1234567.0 + 3.0 / 1024.0, "1234567.002929688000000"},   // ...0029296875
      {"halfway exponent form, even below", 1.0E15 + 0.5, "1.000000000000000E+015"},  // 1000000000000000.5
      {"halfway exponent form, even above", 1.0E15 + 1.5, "1.000000000000002E+015"},  // 1000000000000001.5
  };
  for (const DoubleCase& c : cases) {
    // The view is used within the expression that creates the edited text, so it does not outlive
    // it.
    EXPECT_EQ(editReal(c.value, kDoubleFormat).view(), c.text) << c.what;
  }
}

struct SingleCase {
  const char* what;
  float value;
  std::string_view text;
};

// Rounding to seven digits looks at the first dropped digit alone and goes up from 5, unlike the
// ties to even of the doubles. 0.00048828125 has the digits 4882812|5 and gives 4.882813, where
// ties to even would give 4.882812. The fixed form has six decimals here, and 0.01F, stored
// slightly below 0.01, carries from 9.999999|7 to 1.000000E-02.
TEST(EditReal, Singles) {
  const SingleCase cases[] = {
      {"0.02 rounds up to seven digits", 0.02F, "2.000000E-02"},
      {"0.01 carries out of the first digit", 0.01F, "1.000000E-02"},
      {"fixed form", 12.5F, "12.500000"},
      {"fixed form, digits beyond seven are zeros", 1234.567F, "1234.567000"},
      {"zero", 0.0F, "0.000000E+00"},
      {"negative zero has no sign", -0.0F, "0.000000E+00"},
      {"negative", -0.05F, "-5.000000E-02"},
      // 0.00048828125: the first dropped digit is 5 and rounds up, not to even.
      {"half up on the dropped digit", 0.00048828125F, "4.882813E-04"},
      // 99999.99609375: the carry in fixed form adds an integer digit.
      {"carry in fixed form", 99999.99609375F, "100000.000000"},
      {"largest single", std::numeric_limits<float>::max(), "3.402823E+38"},
      {"smallest subnormal", std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
      {"ten million", 10000000.0F, "1.000000E+07"},
  };
  for (const SingleCase& c : cases) {
    EXPECT_EQ(editReal(c.value, kSingleFormat).view(), c.text) << c.what;
  }
}

// The value is held as bits because the NaNs in the table differ only in sign and payload, which a
// comparison of doubles cannot tell apart.
struct MarkerCase {
  std::uint64_t bits;
  std::string_view marker;
};

// Exactly one NaN pattern, sign set and only the quiet bit in the fraction, is shown as IND.
// Changing its sign or setting another fraction bit gives NAN.
TEST(EditReal, InfinityAndNotANumberMarkers) {
  const MarkerCase cases[] = {
      {0x7FF0000000000000ULL, "1#INF"},                                    // +infinity
      {0xFFF0000000000000ULL, "1#INF"},                                    // -infinity, no sign
      {0xFFF8000000000000ULL, "1#IND"},                                    // the indefinite
      {0x7FF8000000000000ULL, "1#NAN"},                                    // the same NaN with the sign clear
      {0xFFF8000000000001ULL, "1#NAN"}, {0xFFF0000000000001ULL, "1#NAN"},  // signalling
      {0x7FFFFFFFFFFFFFFFULL, "1#NAN"},
  };
  for (const MarkerCase& c : cases) {
    const double value = std::bit_cast<double>(c.bits);
    // Five marker characters and 17 dots make 22, the length of a non-negative double in exponent
    // form.
    EXPECT_EQ(editReal(value, kDoubleFormat).view(), std::string(c.marker) + std::string(17, '.'))
        << std::hex << c.bits;
    // The same double under the single format keeps its marker and only gets fewer dots, 13
    // characters in all.
    EXPECT_EQ(editReal(value, kSingleFormat).view(), std::string(c.marker) + std::string(8, '.'))
        << std::hex << c.bits;
  }
  // The single's own indefinite widens to exactly the double's.
  EXPECT_EQ(editReal(std::bit_cast<float>(0xFFC00000U), kSingleFormat).view(), "1#IND........");
  EXPECT_EQ(editReal(std::bit_cast<float>(0x7FC00000U), kSingleFormat).view(), "1#NAN........");
  EXPECT_EQ(editReal(-std::numeric_limits<float>::infinity(), kSingleFormat).view(), "1#INF........");
}

// The smallest value is the critical row: its magnitude, 2147483648, does not fit in 32 signed
// bits, so negating it in that type before taking the digits would overflow.
TEST(EditInteger, Values) {
  const struct {
    std::int32_t value;
    std::string_view text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {25, "25"},
      {2147483647, "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(editInteger(c.value).view(), c.text) << c.value;
}

}  // namespace
}  // namespace testg::console
