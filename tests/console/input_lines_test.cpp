// Which line each input statement reads: a statement takes one value and leaves nothing
// of its line to the next one, and never takes a line that the next one should read.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input_support.h"

namespace testg::console {
namespace {

using testing::Console;

struct Sequence {
  std::string input;
  // What each readInteger in turn stores; nothing for a null value. After the last one
  // the input must be at its end.
  std::vector<std::optional<std::int32_t>> values;
};

std::string blanks(std::size_t count) { return std::string(count, ' '); }

const std::vector<Sequence> kLineSequences = {
    {"12 34\n56\n", {12, 56}},
    {"1,2,3\n4\n", {1, 4}},
    {",5\n6\n", {std::nullopt, 6}},
    {"\n \t\n5\n\n6\n", {5, 6}},
    // A null value that ends at the line end finishes its line: the next line is the
    // next statement's, not swallowed by this one.
    {"2*\n7\n", {std::nullopt, 7}},
    {"2*\r\n7\r\n", {std::nullopt, 7}},
    {"2* 5\n7\n", {std::nullopt, 7}},
    {"3*\n\n7\n", {std::nullopt, 7}},
    // A lone carriage return ends the value; the line runs on to its line feed.
    {"12\r34\n56\n", {12, 56}},
    // The character after a closing apostrophe is left for the end of the line.
    {"''\n6\n7\n", {std::nullopt, 6, 7}},
    {"''5\n6\n", {std::nullopt, 6}},
    // A quoted value goes on after the first character of the next line, which may be
    // that line's own line feed.
    {"'\nX'\n9\n", {std::nullopt, 9}},
    {"'\n\n'\n9\n", {std::nullopt, 9}},
    {"(\n\n)\n9\n", {std::nullopt, 9}},
    {"( ) 4\n9\n", {std::nullopt, 9}},
};

void runSequence(const Sequence& s, MemoryPortOptions options) {
  Console console(s.input, options);
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    SCOPED_TRACE("statement " + std::to_string(i + 1));
    std::int32_t n = -1;
    ASSERT_TRUE(console.run([&](ConsoleIn& in) { n = in.readInteger().value_or(n); }))
        << console.port().err();
    EXPECT_EQ(n, s.values[i].value_or(-1));
  }
  std::int32_t n = -1;
  EXPECT_FALSE(console.run([&](ConsoleIn& in) { n = in.readInteger().value_or(n); }));
  EXPECT_EQ(console.failure, 6501);
}

// A file, a terminal that delivers each line in a read of its own, and a terminal that
// delivers all the lines typed ahead in as few reads as the buffer allows: the terminal
// takes them one line at a time all the same.
TEST(InputLines, EachStatementReadsItsOwnLine) {
  struct Connection {
    const char* name;
    MemoryPortOptions options;
  };
  const Connection connections[] = {
      {"file", {}},
      {"terminal", testing::kOneTerminal},
      {"lines typed ahead", {.inputTerminal = true, .outputTerminal = true, .typedAhead = true}},
  };
  for (const Sequence& s : kLineSequences) {
    SCOPED_TRACE(s.input);
    for (const Connection& connection : connections) {
      SCOPED_TRACE(connection.name);
      runSequence(s, connection.options);
    }
  }
}

// From a file a line longer than the 132-character buffer goes on in the next read,
// with no line end put in between: a value across the boundary stays whole.
TEST(InputLines, LongLineFromFileRunsOverSeveralReads) {
  const std::vector<Sequence> longLines = {
      {blanks(130) + "12345" + blanks(65) + "\n7\n", {12345, 7}},  // 200 characters
      {blanks(290) + "42\n8\n", {42, 8}},
      {"1" + blanks(131) + "\n2\n", {1, 2}},  // the line feed alone in the second read
      {"-5" + blanks(300) + "6\n" + "3\n", {-5, 3}},
  };
  for (const Sequence& s : longLines) {
    SCOPED_TRACE(s.input.size());
    runSequence(s, {});
  }
}

TEST(InputLines, RealsAndIntegersShareTheLines) {
  Console console("6\n10.02 10.05\n9.98\n0.05\n");
  std::int32_t n = 0;
  double first = 0.0;
  double second = 0.0;
  float level = 0.0F;
  ASSERT_TRUE(console.run([&](ConsoleIn& in) {
    n = in.readInteger().value_or(n);
    first = in.readDouble().value_or(first);
    second = in.readDouble().value_or(second);
    level = in.readSingle().value_or(level);
  })) << console.port().err();
  EXPECT_EQ(n, 6);
  EXPECT_EQ(first, 10.02);
  EXPECT_EQ(second, 9.98);
  EXPECT_EQ(level, 0.05F);
}

}  // namespace
}  // namespace testg::console
