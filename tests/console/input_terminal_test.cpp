// Input on a shared console: the pending line end of the prompt is written when the
// statement starts and counts as done once the typed line is taken in; a line longer
// than the buffer cannot be read from a terminal, whatever standard output is.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input_support.h"

namespace testg::console {
namespace {

using testing::Console;

TEST(InputTerminal, StatementWithoutPendingLineEndWritesNothing) {
  Console console("1\n2\n", testing::kOneTerminal);
  std::int32_t n = 0;
  ASSERT_TRUE(console.run([&](ConsoleIn& in) {
    n = in.readInteger().value_or(n);
    n = in.readInteger().value_or(n);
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
    ASSERT_TRUE(console.run([&](ConsoleIn& in) { n = in.readInteger().value_or(n); }));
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
    EXPECT_FALSE(console.run([&](ConsoleIn& in) { n = in.readInteger().value_or(n); }));
    EXPECT_EQ(console.failure, row.code);
    EXPECT_EQ(console.port().out(), row.screen);
  }
}

TEST(InputTerminal, NullValueAtTheLineEndTakesTheLineIn) {
  Console console("2*\n7\n", testing::kOneTerminal);
  console.out().writeRecord({"PROMPT"});
  std::int32_t n = -1;
  ASSERT_TRUE(console.run([&](ConsoleIn& in) { n = in.readInteger().value_or(n); }));
  EXPECT_EQ(n, -1);
  EXPECT_FALSE(console.out().lineEndPending());
  ASSERT_TRUE(console.run([&](ConsoleIn& in) { n = in.readInteger().value_or(n); }));
  EXPECT_EQ(n, 7);
}

// The record buffer holds 132 characters. From a terminal a line must fit in it with its
// line feed; from a file a longer line goes on in the next read, and a read that fills
// the buffer gets no line end of its own, so a last line of exactly 132 characters runs
// into the end of the input.
TEST(InputTerminal, LineLongerThanTheBufferOverflowsOnlyOnATerminal) {
  const std::string fits = std::string(1, '1').append(130, ' ').append(1, '\n');     // 132 with its line feed
  const std::string oneOver = std::string(1, '1').append(131, ' ').append(1, '\n');  // 133
  const std::string fullWithoutLineEnd = std::string(1, '1').append(131, ' ');       // 132, then the end
  const std::string tooLong = std::string(1, '1').append(140, ' ').append(1, '\n');
  struct Row {
    const std::string& input;
    bool inputTerminal;
    bool outputTerminal;
    int code;  // 0: reads 1
  };
  const Row rows[] = {
      {fits, true, true, 0},
      {fits, false, false, 0},
      {oneOver, true, true, 6407},
      {oneOver, true, false, 6407},
      {oneOver, false, false, 0},
      {fullWithoutLineEnd, true, true, 6407},
      {fullWithoutLineEnd, false, false, 6501},
      {tooLong, true, true, 6407},
      {tooLong, true, false, 6407},
      {tooLong, false, true, 0},
      {tooLong, false, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input.size());
    SCOPED_TRACE(row.inputTerminal);
    SCOPED_TRACE(row.outputTerminal);
    Console console(row.input, {.inputTerminal = row.inputTerminal, .outputTerminal = row.outputTerminal});
    std::int32_t n = 0;
    const bool read = console.run([&](ConsoleIn& in) { n = in.readInteger().value_or(n); });
    if (row.code == 0) {
      EXPECT_TRUE(read) << console.port().err();
      EXPECT_EQ(n, 1);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(console.failure, row.code);
    }
  }
}

// Lines typed ahead while a shell's line editor had the terminal in raw mode come in one
// read, as many as the buffer holds. They are taken one line at a time, each by the
// rules of a read of its own: the pending line end before each statement, the 132
// characters of the buffer, Ctrl-Z before the line end. The screen and the values are
// those of the same lines delivered one per read.
TEST(InputTerminal, LinesTypedAheadAreTakenOneAtATime) {
  struct Row {
    const char* what;
    std::string input;
    std::vector<double> values;  // read in turn before the run ends
    int code;                    // how it ends
  };
  std::string cut;  // 26 lines in 130 characters, the 27th cut by the full buffer
  for (int i = 0; i < 30; ++i) cut += "10.5\n";
  const Row rows[] = {
      {"four lines", "3\n1\n2\n3\n", {3, 1, 2, 3}, 6501},
      {"a line cut by the full buffer", cut, std::vector<double>(30, 10.5), 6501},
      {"a line that fits", "3\n1" + std::string(130, ' ') + "\n4\n", {3, 1, 4}, 6501},
      {"a line one over", "3\n1" + std::string(131, ' ') + "\n4\n", {3}, 6407},
      {"a line over after a cut", std::string(129, ' ') + "5\n" + std::string(140, '6') + "\n", {5}, 6407},
      {"Ctrl-Z before the line end", "3\n5\x1a\r\n4\n", {3}, 6501},
      {"a value on the next line", "(\n)\n7\n", {-1, 7}, 6501},
      {"typed, then Ctrl-D", "3\n12", {3, 12}, 6501},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string lineByLineScreen;
    for (const bool typedAhead : {true, false}) {
      SCOPED_TRACE(typedAhead ? "typed ahead" : "line by line");
      Console console(row.input, {.inputTerminal = true, .outputTerminal = true, .typedAhead = typedAhead});
      std::vector<double> values;
      for (;;) {
        console.out().writeRecord({"PROMPT"});
        double value = -1;
        if (!console.run([&](ConsoleIn& in) { value = in.readDouble().value_or(value); })) break;
        values.push_back(value);
        // The first read took in every line that fits in the buffer.
        if (typedAhead && values.size() == 1 && row.input.size() <= 132) {
          EXPECT_EQ(console.port().unread(), "");
        }
      }
      EXPECT_EQ(values, row.values);
      EXPECT_EQ(console.failure, row.code);
      if (typedAhead) {
        lineByLineScreen = console.port().out();
      } else {
        EXPECT_EQ(console.port().out(), lineByLineScreen);
      }
    }
  }
}

}  // namespace
}  // namespace testg::console
