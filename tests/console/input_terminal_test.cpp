// Input on a shared console: the pending line end of the prompt is written when the
// statement starts and counts as done once the typed line is taken in; a line longer
// than the buffer cannot be read from a terminal, whatever standard output is.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "input_support.h"

namespace testg::console {
namespace {

using testing::Console;

TEST(InputTerminal, StatementWithoutPendingLineEndWritesNothing) {
  Console console("1\n2\n", testing::kOneTerminal);
  std::int32_t n = 0;
  ASSERT_TRUE(console.run([&](ConsoleIn& in) {
    in.readInteger(n);
    in.readInteger(n);
  }));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(console.port().out(), "");
}

// On a shared console the operator types below the prompt and the next line follows
// the typed one. Only a shared console writes and clears the pending line end on input:
// a terminal alone on either side leaves it to the next output line.
TEST(InputTerminal, PendingLineEndOfThePrompt) {
  struct Row {
    bool inputTerminal;
    bool outputTerminal;
    const char* afterInput;  // the screen once the value is read
    bool pendingAfterInput;
  };
  const Row rows[] = {
      {true, true, "PROMPT\r\n", false},
      {false, false, "PROMPT", true},
      {true, false, "PROMPT", true},
      {false, true, "PROMPT", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.inputTerminal);
    SCOPED_TRACE(row.outputTerminal);
    Console console("6\n", {.inputTerminal = row.inputTerminal, .outputTerminal = row.outputTerminal});
    console.out().writeRecord({"PROMPT"});
    std::int32_t n = 0;
    ASSERT_TRUE(console.run([&](ConsoleIn& in) { in.readInteger(n); }));
    EXPECT_EQ(n, 6);
    EXPECT_EQ(console.port().out(), row.afterInput);
    EXPECT_EQ(console.out().lineEndPending(), row.pendingAfterInput);
    console.out().writeRecord({"NEXT"});
    EXPECT_EQ(console.port().out(), "PROMPT\r\nNEXT");
  }
}

// Whether the report is followed by a line end tells how far the statement got: a bad
// value ended by its line end has taken the line in; one ended by a blank has not, and
// neither has a statement that found the input at its end.
TEST(InputTerminal, LineEndAfterTheReportShowsWhetherTheLineWasTakenIn) {
  struct Row {
    const char* input;
    int code;
    const char* screen;
  };
  const Row rows[] = {
      {"abc\n", 6101, "PROMPT\r\n"},
      {"abc def\n", 6101, "PROMPT\r\n\r\n"},
      {"2*3*4\n", 6503, "PROMPT\r\n\r\n"},
      {"", 6501, "PROMPT\r\n\r\n"},
      {"5\x1a\r\n", 6501, "PROMPT\r\n\r\n"},
      {"abc", 6101, "PROMPT\r\n"},  // typed, then Ctrl-D: the line gets its line end
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    Console console(row.input, testing::kOneTerminal);
    console.out().writeRecord({"PROMPT"});
    std::int32_t n = 0;
    EXPECT_FALSE(console.run([&](ConsoleIn& in) { in.readInteger(n); }));
    EXPECT_EQ(console.failure, row.code);
    EXPECT_EQ(console.port().out(), row.screen);
  }
}

TEST(InputTerminal, NullValueAtTheLineEndTakesTheLineIn) {
  Console console("2*\n7\n", testing::kOneTerminal);
  console.out().writeRecord({"PROMPT"});
  std::int32_t n = -1;
  ASSERT_TRUE(console.run([&](ConsoleIn& in) { in.readInteger(n); }));
  EXPECT_EQ(n, -1);
  EXPECT_FALSE(console.out().lineEndPending());
  ASSERT_TRUE(console.run([&](ConsoleIn& in) { in.readInteger(n); }));
  EXPECT_EQ(n, 7);
}

TEST(InputTerminal, LineLongerThanTheBufferOverflowsOnlyOnATerminal) {
  const std::string fits = std::string(1, '1').append(130, ' ').append(1, '\n');  // 132 with its line feed
  const std::string tooLong = std::string(1, '1').append(140, ' ').append(1, '\n');
  struct Row {
    const std::string& input;
    bool inputTerminal;
    bool outputTerminal;
    int code;  // 0: reads 1
  };
  const Row rows[] = {
      {fits, true, true, 0},     {tooLong, true, true, 6407}, {tooLong, true, false, 6407},
      {tooLong, false, true, 0}, {tooLong, false, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input.size());
    SCOPED_TRACE(row.inputTerminal);
    SCOPED_TRACE(row.outputTerminal);
    Console console(row.input, {.inputTerminal = row.inputTerminal, .outputTerminal = row.outputTerminal});
    std::int32_t n = 0;
    const bool read = console.run([&](ConsoleIn& in) { in.readInteger(n); });
    if (row.code == 0) {
      EXPECT_TRUE(read) << console.port().err();
      EXPECT_EQ(n, 1);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(console.failure, row.code);
    }
  }
}

}  // namespace
}  // namespace testg::console
