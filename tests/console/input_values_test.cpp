// One typed line, read by one input statement of each kind: the value stored, the
// variable left unchanged (a null value), or the code the run ends with.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "input_support.h"

namespace testg::console {
namespace {

using testing::Console;

// The order of the enumerators matters: describe uses the value as an index into its table of
// names. A new kind also needs a branch in the switch of check, or no input statement would run
// for it.
enum class Kind { integer, single, double_ };

// An empty type of its own, so that a null value is a separate alternative of Expected and cannot
// be mistaken for a stored 0.
struct NoValue {};
// Wraps the code so that the variant can tell it from an integer result: a plain 5 is a value to
// be stored, Fails{6101} an ended run.
struct Fails {
  // Compared with Console::failure, which is read from a report with exactly four digits and is 0
  // when the report is malformed.
  int code;
};
using Expected = std::variant<std::int32_t, float, double, NoValue, Fails>;

// The type of the literal in a row picks the alternative of Expected, so it has to agree with the
// kind: 5 for an integer, 0.05F for a single, 5.0 for a double. A row that mixes them fails in
// check on the comparison of kinds.
struct Case {
  // May hold zero bytes. Such a row must build its string with an explicit length, since a plain
  // literal would end at the first zero.
  std::string input;
  Kind kind;
  Expected expected;
};

// A null value: the statement gives no value, and its variable keeps what it held.
constexpr NoValue kNull{};

std::string repeated(char c, std::size_t count) { return std::string(count, c); }

// Each row gets a console of its own in check, so rows do not affect each other and can be added
// in any order.
std::vector<Case> integerCases() {
  const Kind k = Kind::integer;
  // Decimal digits may go up to 2147483647 with either sign, while a radix prefix admits a full
  // 32-bit pattern: 16#FFFFFFFF is stored as -1, and 16#80000000 is INT32_MIN with or without a
  // minus. For the 260-character limit, the 5 after 270 zeros is character 271 and is dropped,
  // giving 0; after 259 zeros it is character 260 and counts.
  return {
      // Blanks, separators and the rest of the line.
      {"5\n", k, 5},
      {" \t 12  34\n", k, 12},
      {"12,34\n", k, 12},
      {"12/34\n", k, 12},
      {"12\r\n", k, 12},
      {"12", k, 12},  // a last line without its line end
      {"\n \t \n\n7\n", k, 7},
      {",5\n", k, kNull},
      {"   /5\n", k, kNull},
      // Repeat counts.
      {"3*7\n", k, 7},
      {"3* 7\n", k, kNull},
      {"3*\n", k, kNull},
      {"3*,7\n", k, kNull},
      {"1*2*3\n", k, 3},
      {"16#A*5\n", k, 5},
      {"0*7\n", k, Fails{6502}},
      {"*7\n", k, Fails{6502}},
      {"-1*7\n", k, Fails{6502}},
      {"2*3*4\n", k, Fails{6503}},
      {"x*7\n", k, Fails{6101}},
      {"99999999999*7\n", k, Fails{6100}},
      // Integer forms.
      {"+5\n", k, 5},
      {"007\n", k, 7},
      {"-\n", k, 0},
      {"+\n", k, 0},
      {"2147483647\n", k, INT32_MAX},
      {"-2147483647\n", k, -INT32_MAX},
      {"2147483648\n", k, Fails{6100}},
      {"-2147483648\n", k, Fails{6100}},
      {"4294967296\n", k, Fails{6100}},
      {"2147483648x\n", k, Fails{6101}},
      {"99999999999x\n", k, Fails{6100}},
      {"3.5\n", k, Fails{6101}},
      {"5.\n", k, Fails{6101}},
      {"1E3\n", k, Fails{6101}},
      {"5-\n", k, Fails{6101}},
      {"+-5\n", k, Fails{6101}},
      {"abc\n", k, Fails{6101}},
      // Radix prefixes.
      {"16#ff\n", k, 255},
      {"#FF\n", k, 255},
      {"0#ff\n", k, 255},
      {"00#10\n", k, 16},
      {"2#101\n", k, 5},
      {"36#zZ\n", k, 35 * 36 + 35},
      {"16#\n", k, 0},
      {"-#\n", k, 0},
      {"16#FFFFFFFF\n", k, -1},
      {"16#80000000\n", k, INT32_MIN},
      {"-16#80000000\n", k, INT32_MIN},
      {"-16#1\n", k, -1},
      {"-8#17\n", k, -15},
      {"16#100000000\n", k, Fails{6100}},
      {"2#102\n", k, Fails{6101}},
      {"16#G\n", k, Fails{6101}},
      {"A#5\n", k, Fails{6101}},
      {"1#0\n", k, Fails{6303}},
      {"37#1\n", k, Fails{6303}},
      {"1##\n", k, Fails{6303}},
      {"16##1\n", k, Fails{6302}},
      {"16#1#1\n", k, Fails{6302}},
      // Parentheses and quotes.
      {"()\n", k, kNull},
      {"''\n", k, kNull},
      {"(1,2)\n", k, Fails{6504}},
      {"( 5 )\n", k, Fails{6504}},
      {"(\n\n 5,\n 6 )\n", k, Fails{6504}},
      {"(\n)\n", k, kNull},
      {"'a'\n", k, Fails{6504}},
      {"'5'\n", k, Fails{6504}},
      {"'it''s'\n", k, Fails{6504}},
      {"(5/\n", k, Fails{6504}},
      // The end of input and Ctrl-Z.
      {"", k, Fails{6501}},
      {"\n  \n", k, Fails{6501}},
      {"\x1a\x1a", k, Fails{6501}},
      {std::string("\0\x1a", 2), k, Fails{6501}},
      {"5\x1a\r\n", k, Fails{6501}},
      {"\x1a\r\n", k, Fails{6501}},
      {"5\x1a\n", k, Fails{6101}},  // before a lone line feed it is a character of the value
      {"5\x1a\x1a", k, 5},
      {std::string("5\0\0", 3), k, 5},
      {"(5\n", k, Fails{6501}},
      {"'5\n", k, Fails{6501}},
      // A value text beyond 260 characters keeps only its first 260.
      {repeated('0', 270) + "5\n", k, 0},
      {repeated('0', 259) + "5\n", k, 5},
      {"(" + repeated('1', 120) + "\n" + repeated('1', 120) + "\n" + repeated('1', 120) + ")\n", k,
       Fails{6504}},
  };
}

// The tie rows rest on 9007199254740993 being 2^53 + 1, halfway between two doubles. With .01 the
// 18 digits kept end in 1, just above the tie, so the result is ...994; with .0000001 the kept
// digits end in 00 and the tie goes to ...992.
std::vector<Case> realCases() {
  const Kind k = Kind::double_;
  // 1.7976931348623158E308 must fail although ordinary rounding would bring it down to DBL_MAX, so
  // a plain conversion followed by a test for infinity would not satisfy that row. The length
  // limit counts every character: "0.", 97 zeros and the 5 make exactly 100.
  return {
      // Every written form of 0.01 gives the same double.
      {".01\n", k, 0.01},
      {"0.010\n", k, 0.01},
      {"1E-2\n", k, 0.01},
      {"1e-2\n", k, 0.01},
      {"1d-2\n", k, 0.01},
      {"1D-02\n", k, 0.01},
      {"1.0-2\n", k, 0.01},
      {"+.1E-1\n", k, 0.01},
      {"100E-4\n", k, 0.01},
      {"0.0000000001E8\n", k, 0.01},
      // Forms.
      {"10.02\n", k, 10.02},
      {"5\n", k, 5.0},
      {"5.\n", k, 5.0},
      {"-2.5\n", k, -2.5},
      {"1.5+3\n", k, 1500.0},
      {"25-1\n", k, 2.5},
      {"1E+3\n", k, 1000.0},
      {"  10.5 9.98\n", k, 10.5},
      // Zeros, and mantissas without digits.
      {"-0\n", k, 0.0},
      {"-0.0E5\n", k, 0.0},
      {".\n", k, 0.0},
      {"-\n", k, 0.0},
      {"E5\n", k, 0.0},
      {"-.E-5\n", k, 0.0},
      {"0E99999\n", k, 0.0},
      // Faults of the form.
      {"E\n", k, Fails{6103}},
      {"1E\n", k, Fails{6103}},
      {"1E+\n", k, Fails{6103}},
      {"-+\n", k, Fails{6103}},
      {"1+\n", k, Fails{6103}},
      {"1.2.3\n", k, Fails{6103}},
      {"0..5\n", k, Fails{6103}},
      {".5.\n", k, Fails{6103}},
      {"1E5.\n", k, Fails{6103}},
      {"1E5E\n", k, Fails{6103}},
      {"1.5x\n", k, Fails{6103}},
      {"..\n", k, Fails{6102}},
      {"..5\n", k, Fails{6102}},
      {"-..\n", k, Fails{6102}},
      // The range.
      {"1.7976931348623157E308\n", k, DBL_MAX},
      {"1.7976931348623158E308\n", k, Fails{6104}},
      {"-1.7976931348623158E308\n", k, Fails{6104}},
      {"1E400\n", k, Fails{6104}},
      {"1E99999\n", k, Fails{6104}},
      {"1E-400\n", k, 0.0},
      {"-1E-400\n", k, 0.0},
      {"1E-99999\n", k, 0.0},
      {"4.9406564584124654E-324\n", k, std::numeric_limits<double>::denorm_min()},
      // Eighteen significant digits, leading zeros (after the point too) not counted;
      // further digits are dropped without rounding, so this stays an exact tie that goes
      // to the even neighbour.
      {"9007199254740993.01\n", k, 9007199254740994.0},  // the 18th digit breaks the tie
      {"9007199254740993.0000001\n", k, 9007199254740992.0},
      {"9007199254740993000001E-6\n", k, 9007199254740992.0},
      {"0.0000009007199254740993000001E22\n", k, 9007199254740992.0},
      {"9007199254740993.0000001E0\n", k, 9007199254740992.0},
      // At most 100 characters.
      {repeated('0', 99) + "5\n", k, 5.0},
      {repeated('0', 100) + "5\n", k, Fails{6103}},
      {"0." + repeated('0', 97) + "5\n", k, 5E-98},
      {repeated('1', 300) + "\n", k, Fails{6103}},
      // Not a number at all.
      {"(1)\n", k, Fails{6504}},
      {"'1.5'\n", k, Fails{6504}},
      {"2*0.05\n", k, 0.05},
      {"2*\n", k, kNull},
  };
}

// The range has to be judged before the value is narrowed: 3.4028235E38 would round to FLT_MAX as
// a float, yet it must end the run. At the other end 1E-50, an ordinary double, is too small for a
// float and gives zero without a failure.
std::vector<Case> singleCases() {
  const Kind k = Kind::single;
  return {
      {"0.05\n", k, 0.05F},
      {"5E-2\n", k, 0.05F},
      {".5D-1\n", k, 0.05F},
      {"0.01\n", k, 0.01F},
      {"1-2\n", k, 0.01F},
      {"3.4E38\n", k, 3.4E38F},
      {"-3.4E38\n", k, -3.4E38F},
      {"3.4028234663852886E38\n", k, FLT_MAX},
      {"3.402823466385289E38\n", k, FLT_MAX},  // the bound itself is still in range
      {"3.4028234663852894E38\n", k, Fails{6104}},
      {"3.4028235E38\n", k, Fails{6104}},
      {"-3.4028235E38\n", k, Fails{6104}},
      {"3.5E38\n", k, Fails{6104}},
      {"1E400\n", k, Fails{6104}},
      {"1E-50\n", k, 0.0F},
      {"-0\n", k, 0.0F},
      {"1.2.3\n", k, Fails{6103}},
      {",\n", k, kNull},
  };
}

// Builds the label that names a row in a failure message, with line ends escaped so that it stays
// on one line.
std::string describe(const Case& c) {
  static constexpr const char* kKinds[] = {"integer", "single", "real"};
  std::string shown;
  for (char ch : c.input) {
    if (ch == '\n') {
      shown += "\\n";
    } else if (ch == '\r') {
      shown += "\\r";
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      shown += "\\x" + std::to_string(static_cast<int>(ch));
    } else {
      // Bytes from 0x80 up come here too: the unsigned cast in the test above keeps a negative
      // char from counting as a control character.
      shown += ch;
    }
  }
  // The limit applies to the escaped text: 57 characters and the three dots make 60.
  if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
  return std::string(kKinds[static_cast<int>(c.kind)]) + " \"" + shown + "\"";
}

// A failed ASSERT returns from this function only, so the loops in the tests go on to the
// remaining rows.
void check(const Case& c) {
  SCOPED_TRACE(describe(c));
  // The default options stand for a file, so the rows longer than 132 characters run over several
  // reads; from a terminal such lines would end with 6407.
  Console console(c.input);
  std::optional<std::int32_t> integer;
  std::optional<float> single;
  std::optional<double> real;
  // Stays false both for a null value and when the statement ends the run; `read` tells the two
  // apart.
  bool given = false;
  const bool read = console.run([&](ConsoleIn& in) {
    switch (c.kind) {
      case Kind::integer:
        integer = in.readInteger();
        given = integer.has_value();
        break;
      case Kind::single:
        single = in.readSingle();
        given = single.has_value();
        break;
      case Kind::double_:
        real = in.readDouble();
        given = real.has_value();
        break;
    }
  });

  if (const auto* fails = std::get_if<Fails>(&c.expected)) {
    // Must hold before the code is compared, because `failure` is set only when the run has ended.
    ASSERT_FALSE(read);
    EXPECT_EQ(console.failure, fails->code);
    return;
  }
  ASSERT_TRUE(read) << "ended the run: " << console.port().err();
  if (std::holds_alternative<NoValue>(c.expected)) {
    EXPECT_FALSE(given);
    return;
  }
  // Guards the dereferences below: without a value the optional is empty.
  ASSERT_TRUE(given);
  // Bit patterns, so that -0 and +0 differ.
  if (const auto* i = std::get_if<std::int32_t>(&c.expected)) {
    // Only the optional of the row's own kind was filled, so a mismatch has to stop here before an
    // empty one is dereferenced.
    ASSERT_EQ(c.kind, Kind::integer);
    EXPECT_EQ(*integer, *i);
  } else if (const auto* f = std::get_if<float>(&c.expected)) {
    ASSERT_EQ(c.kind, Kind::single);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*single), std::bit_cast<std::uint32_t>(*f))
        << *single << " against " << *f;
  } else if (const auto* d = std::get_if<double>(&c.expected)) {
    ASSERT_EQ(c.kind, Kind::double_);
    // The row "-0" expects 0.0 with its sign bit clear; a plain comparison of doubles would also
    // accept -0.0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*real), std::bit_cast<std::uint64_t>(*d))
        << *real << " against " << *d;
  }
}

TEST(InputValues, Integers) {
  for (const Case& c : integerCases()) check(c);
}

TEST(InputValues, Doubles) {
  for (const Case& c : realCases()) check(c);
}

TEST(InputValues, Singles) {
  for (const Case& c : singleCases()) check(c);
}

TEST(InputValues, FailedReadIsReported) {
  // Covers input from a file and from a shared console, which must both report the same code.
  for (const bool terminal : {false, true}) {
    Console console("5\n", {.inputTerminal = terminal, .outputTerminal = terminal});
    // Set before the statement runs; the input itself is a valid 5, so only the failing read can
    // end the run.
    console.port().failReads();
    EXPECT_FALSE(console.run([](ConsoleIn& in) { static_cast<void>(in.readInteger()); }));
    // Differs from 6501, the code for the end of the input, so a failed read must not be taken for
    // an empty one.
    EXPECT_EQ(console.failure, 6500);
  }
}

}  // namespace
}  // namespace testg::console
