// The three ends of a run: what reaches standard output and standard error, in which
// order, and the exit status.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/memory_port.h"

namespace testg::console {
namespace {

struct Ended {
  int status;
  std::string out;
  std::string err;
  bool lineEndPending;
};

// The exit status of an end of a run; -1, and a failure, when it returns instead.
int statusOf(const std::function<void()>& end) {
  try {
    end();
  } catch (const MemoryPort::RunEnded& ended) {
    return ended.status;
  }
  ADD_FAILURE() << "the end of the run returned";
  return -1;
}

// Where the run stands when it ends: nothing written yet; a line written, its line end
// pending; or, on a shared console, a prompt answered by a typed line that an input
// statement has taken in.
enum class Before : std::uint8_t { nothingWritten, lineWritten, lineTakenIn };

// Runs one end of a run after `lastLine`.
Ended endWith(std::string_view lastLine, Before before, const std::function<void(ConsoleOut&)>& end) {
  const bool shared = before == Before::lineTakenIn;
  MemoryPort port("0\n", {.inputTerminal = shared, .outputTerminal = shared});
  ConsoleOut out(port);
  ConsoleIn in(out);
  if (before != Before::nothingWritten) out.writeRecord({OutputItem::text(lastLine)});
  if (before == Before::lineTakenIn) {
    std::int32_t answer = -1;
    answer = in.readInteger().value_or(answer);
    EXPECT_EQ(answer, 0);
  }
  const int status = statusOf([&] { end(out); });
  return {status, port.out(), port.err(), out.lineEndPending()};
}

TEST(EndRun, StopMessageBelowTheLastLineThenOneEmptyLine) {
  const std::string blankLine(36, ' ');
  const Ended ended = endWith(blankLine, Before::lineWritten, [](ConsoleOut& out) { endRun(out); });
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out, blankLine + "\r\nStop - Program terminated.\r\n\r\n");
  EXPECT_EQ(ended.err, "");
  EXPECT_FALSE(ended.lineEndPending);
}

TEST(EndRun, NothingPendingGivesTheMessageAlone) {
  const Ended ended = endWith("", Before::nothingWritten, [](ConsoleOut& out) { endRun(out); });
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out, "Stop - Program terminated.\r\n");
}

TEST(EndRun, FailedWritesAreIgnored) {
  MemoryPort port("");
  ConsoleOut out(port);
  out.writeRecord({"ULTIMA"});
  port.failWrites(Port::WriteStatus::deviceFull);
  EXPECT_EQ(statusOf([&] { endRun(out); }), 0);
  EXPECT_EQ(port.out(), "ULTIMA");
  EXPECT_EQ(port.err(), "");
}

struct IoErrorCase {
  IoError code;
  std::string_view reportLines;  // the two lines after the empty one
};

constexpr IoErrorCase kIoErrorCases[] = {
    {IoError::integerOverflow, "run-time error F6100: READ(CON)\r\n- INTEGER overflow on input\r\n"},
    {IoError::invalidInteger, "run-time error F6101: READ(CON)\r\n- invalid INTEGER\r\n"},
    {IoError::multipleRadix, "run-time error F6302: READ(CON)\r\n- multiple radix specifiers\r\n"},
    {IoError::illegalRadix, "run-time error F6303: READ(CON)\r\n- illegal radix specifier\r\n"},
    {IoError::realIndefinite,
     "run-time error F6102: READ(CON)\r\n- REAL indefinite ( uninitialized or previous error )\r\n"},
    {IoError::invalidReal, "run-time error F6103: READ(CON)\r\n- invalid REAL\r\n"},
    {IoError::realOverflow, "run-time error F6104: READ(CON)\r\n- REAL math overflow\r\n"},
    {IoError::repeatCountExpected,
     "run-time error F6502: READ(CON)\r\n- positive integer expected in repeat field\r\n"},
    {IoError::multipleRepeat, "run-time error F6503: READ(CON)\r\n- multiple repeat field\r\n"},
    {IoError::invalidNumber, "run-time error F6504: READ(CON)\r\n- invalid number in input\r\n"},
    {IoError::endOfFile, "run-time error F6501: READ(CON)\r\n- end of file encountered\r\n"},
    {IoError::terminalOverflow, "run-time error F6407: READ(CON)\r\n- terminal buffer overflow\r\n"},
    {IoError::notOpenForReading,
     "run-time error F6500: READ(CON)\r\n- file not open for reading or file locked\r\n"},
    {IoError::noSpace, "run-time error F6422: READ(CON)\r\n- no space left on device\r\n"},
    {IoError::readOnly, "run-time error F6421: READ(CON)\r\n- file read-only or locked against writing\r\n"},
};

TEST(ReportIoError, EveryCodeWithItsText) {
  for (const IoErrorCase& c : kIoErrorCases) {
    const Ended ended = endWith("PROMPT", Before::lineTakenIn,
                                [&](ConsoleOut& out) { reportIoError(out, Statement::read, c.code); });
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, "\r\n" + std::string(c.reportLines));
    // The input line was taken in: nothing on standard output after the prompt's line end.
    EXPECT_EQ(ended.out, "PROMPT\r\n");
  }
}

TEST(ReportIoError, WriteStatementAndAPendingLineEnd) {
  const Ended ended = endWith("PROMPT", Before::lineWritten, [](ConsoleOut& out) {
    reportIoError(out, Statement::write, IoError::noSpace);
  });
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "\r\nrun-time error F6422: WRITE(CON)\r\n- no space left on device\r\n");
  EXPECT_EQ(ended.out, "PROMPT\r\n");
  EXPECT_FALSE(ended.lineEndPending);
}

struct MathCase {
  MathCondition condition;
  std::string_view report;
  int status;
};

TEST(ReportMathError, EachConditionWithOneFinalLineEnd) {
  const MathCase cases[] = {
      {MathCondition::overflow, "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n",
       132},
      {MathCondition::invalid, "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n", 129},
      {MathCondition::divideByZero,
       "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n", 131},
  };
  const std::string blankLine(26, ' ');
  for (const MathCase& c : cases) {
    const Ended ended =
        endWith(blankLine, Before::lineWritten, [&](ConsoleOut& out) { reportMathError(out, c.condition); });
    EXPECT_EQ(ended.status, c.status);
    EXPECT_EQ(ended.err, c.report);
    EXPECT_EQ(ended.out, blankLine + "\r\n");
    EXPECT_FALSE(ended.lineEndPending);
  }
}

// Lines typed ahead at a terminal are thrown away by every end of the run, so that no
// program reading the terminal afterwards gets them; from a file nothing is touched.
TEST(EndOfRun, EveryEndDiscardsWhatWasTypedAheadAtATerminalOnly) {
  const std::function<void(ConsoleOut&)> ends[] = {
      [](ConsoleOut& out) { endRun(out); },
      [](ConsoleOut& out) { reportIoError(out, Statement::read, IoError::invalidReal); },
      [](ConsoleOut& out) { reportMathError(out, MathCondition::overflow); },
  };
  struct Row {
    bool inputTerminal;
    bool outputTerminal;
    std::string_view unread;
  };
  const Row rows[] = {
      {true, true, ""},
      {true, false, ""},
      {false, true, "125.430\n10.00\n"},
      {false, false, "125.430\n10.00\n"},
  };
  for (const auto& end : ends) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.inputTerminal);
      SCOPED_TRACE(row.outputTerminal);
      MemoryPort port("125.430\n10.00\n",
                      {.inputTerminal = row.inputTerminal, .outputTerminal = row.outputTerminal});
      ConsoleOut out(port);
      out.writeRecord({"PROMPT"});
      EXPECT_THROW(end(out), MemoryPort::RunEnded);
      EXPECT_EQ(port.unread(), row.unread);
    }
  }
}

}  // namespace
}  // namespace testg::console
