// Decimal to double against exact expectations. Each row gives the typed text, the
// pair (18-digit integer, power of ten) that scanning that text produces, and the
// double's bits, worked out with exact rational arithmetic: digits × 10^p rounded to
// 64 significant bits, then to the nearest double.

#include "numeric/decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace testg::numeric {
namespace {

struct DecimalRow {
  const char* text;
  std::uint64_t digits;
  std::int32_t exponent;
  std::uint64_t bits;
  bool overflow;
};

constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000;

void checkRows(const DecimalRow* begin, const DecimalRow* end) {
  for (const DecimalRow* row = begin; row != end; ++row) {
    SCOPED_TRACE(row->text);
    const DecimalResult r = decimalToDouble(row->digits, row->exponent);
    EXPECT_EQ(r.overflow, row->overflow);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.value), row->bits)
        << std::hex << "got 0x" << std::bit_cast<std::uint64_t>(r.value);
  }
}

TEST(DecimalToDouble, TypedFormsAndLimits) {
  const DecimalRow rows[] = {
      {".01, 0.010, 1E-2, 1d-2, 1.0-2", 100000000000000000, -19, 0x3F847AE147AE147B, false},
      {"10.02", 100200000000000000, -16, 0x40240A3D70A3D70A, false},
      {"0.1234567890123456789012 (digits past 18 dropped)", 123456789012345678, -18, 0x3FBF9ADD3746F65F,
       false},
      {"-0 (zero is always +0)", 0, -18, 0x0000000000000000, false},
      {"0E400", 0, 383, 0x0000000000000000, false},
      {"1E400", 100000000000000000, 383, kInfinityBits, true},
      {"1E-400", 100000000000000000, -417, 0x0000000000000000, false},
      {"1.7976931348623157E308", 179769313486231570, 291, 0x7FEFFFFFFFFFFFFF, false},
      // Above the largest double in 64 bits, although 53-bit rounding would give it.
      {"1.7976931348623158E308", 179769313486231580, 291, kInfinityBits, true},
      {"1.79769313486231579E308", 179769313486231579, 291, kInfinityBits, true},
      {"3.4E38", 340000000000000000, 21, 0x47EFF933C78CDFAD, false},
      {"3.5E38", 350000000000000000, 21, 0x47F074F8C4D3CD7B, false},
      {"2.2250738585072014E-308 (smallest normal)", 222507385850720138, -325, 0x0010000000000000, false},
      {"4.94065645841246544E-324 (smallest subnormal)", 494065645841246544, -341, 0x0000000000000001, false},
      {"2.4703282292062327E-324 (below half of it)", 247032822920623270, -341, 0x0, false},
      {"2.4703282292062328E-324 (above half of it)", 247032822920623280, -341, 0x1, false},
      {"9.99999999999999999E-324", 999999999999999999, -341, 0x2, false},
  };
  checkRows(std::begin(rows), std::end(rows));
}

TEST(DecimalToDouble, PowerOfTenIsClampedWithoutChangingTheOutcome) {
  const DecimalRow rows[] = {
      {"lower clamp", 100000000000000000, -346, 0x0, false},
      {"below the lower clamp", 999999999999999999, -100000, 0x0, false},
      {"just above the lower clamp: still below the subnormals", 999999999999999999, -345, 0x0, false},
      {"upper clamp", 1, 314, kInfinityBits, true},
      {"beyond the upper clamp", 1, 100000, kInfinityBits, true},
      {"largest exponent accepted", 1, 308, 0x7FE1CCF385EBC8A0, false},
  };
  checkRows(std::begin(rows), std::end(rows));
}

// Inputs where rounding to 64 bits first lands on a 53-bit tie, so the double
// differs from the nearest double of the exact value (given in each comment).
TEST(DecimalToDouble, RoundsTo64BitsBeforeTheDouble) {
  const DecimalRow rows[] = {
      {"0.750222 (nearest: ...abb9)", 750222000000000000, -18, 0x3FE801D19157ABB8, false},
      {"4.91E-6 (nearest: ...8e79)", 491000000000000000, -23, 0x3ED4981285E98E7A, false},
      {"0.07297791 (nearest: ...ca59)", 729779100000000000, -19, 0x3FB2AEAE28C7CA5A, false},
      {"3.876051E-5 (nearest: ...585f)", 387605100000000000, -22, 0x3F045258FB8C585E, false},
      {"4.641E-8 (nearest: ...9b87)", 464100000000000000, -25, 0x3E68EA8AB5699B88, false},
      {"6.47321085967798462E36 (nearest: ...f563)", 647321085967798462, 19, 0x47937AC7BE9EF562, false},
      {"1.08349050069220480E51 (nearest: ...89f9)", 108349050069220480, 34, 0x4A872AD5932189F8, false},
      {"9.11994555652943118E-307 (nearest: ...6f89)", 911994555652943118, -324, 0x00647E5B38266F8A, false},
      {"5.30530638730356778E-308 (nearest: ...959d)", 530530638730356778, -325, 0x0023131AAC2F959C, false},
      {"subnormal 5.74781413276205075E-309 (nearest: ...45b5)", 574781413276205075, -326, 0x000422144F4E45B4,
       false},
      {"subnormal 9.08122006269746487E-309 (nearest: ...e2d3)", 908122006269746487, -326, 0x000687B48DD1E2D4,
       false},
  };
  checkRows(std::begin(rows), std::end(rows));
}

// The cut-off product or quotient looks exactly halfway between two 64-bit values;
// only what lies below it decides. An exact tie goes to the even value, and a nonzero
// remainder, even one that fits in a word, puts the value above the tie.
TEST(DecimalToDouble, HalfwayAt64BitsOnlyAnExactTieGoesToEven) {
  const DecimalRow rows[] = {
      // digits × 10^3 is exactly halfway at 64 bits: to even, and that value is halfway
      // at 53 bits, to even again (the nearest double of the exact value is ...000b).
      {"147573952589676757E3", 147573952589676757, 3, 0x442000000000000A, false},
      // The quotient by 5^28 stops exactly at a 64-bit halfway point with a remainder
      // of one word: above the tie, the same double as 1.2345678901238134E-11.
      {"123456789012381332E-28", 123456789012381332, -28, 0x3DAB25FFD636F4B1, false},
      // The same through the division by a word (5^17): the quotient's bits stop exactly
      // halfway between two 64-bit values, whose lower one is itself halfway between two
      // doubles (the even one below). Only the nonzero remainder puts the value above the
      // tie and so on the upper double; taken as a tie it would give ...fa82.
      {"3.65213660153614339", 365213660153614339, -17, 0x400D37936500FA83, false},
  };
  checkRows(std::begin(rows), std::end(rows));
}

}  // namespace
}  // namespace testg::numeric
