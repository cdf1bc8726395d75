// Output statements: how the items of one statement are laid out on its line, and how
// consecutive lines, the pending line end and failed writes reach standard output.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/memory_port.h"

namespace testg::console {
namespace {

// Drives ConsoleOut against a MemoryPort, which keeps the output and error text in memory, counts
// writes and can be told to fail them. writeRecord lays out one statement's items and sends them
// in a single write, preceded by the line end still owed for the line before. That debt, seen
// through lineEndPending, is the state the tests follow through input, closing messages, the run's
// close and failed writes. Layout tests use firstLine, with a new port for each row; the protocol
// tests make several calls on one ConsoleOut, so their order matters.
std::string blanks(std::size_t count) { return std::string(count, ' '); }

// What the first statement of a run writes: its line alone.
std::string firstLine(const std::function<void(ConsoleOut&)>& statement) {
  // A new port and ConsoleOut for each call mean that no line end is owed, so the returned text
  // starts with the line itself.
  MemoryPort port("");
  ConsoleOut out(port);
  statement(out);
  // The checks are EXPECT rather than ASSERT because a fatal assertion needs a function returning
  // void.
  EXPECT_EQ(port.writeCount(), 1U);
  EXPECT_TRUE(out.lineEndPending());
  return port.out();
}

struct ItemCase {
  const char* what;
  // The type of the initializer (double, float, int32_t or text) decides the kind of item and with
  // it the field width.
  OutputItem item;
  std::string expected;
};

// One case for each length of text that a kind of item can have: the blanks in front
// are the field's. The editing itself is output_edit_test's.
TEST(WriteRecord, SingleItemsAreRightJustifiedInTheirFields) {
  // Taken from numeric_limits because 2147483648 does not fit in 32 bits: the literal -2147483648
  // would have a wider type than the integer item under test.
  const std::int32_t mostNegative = std::numeric_limits<std::int32_t>::min();
  // Fields are 24 columns for a double, 15 for a single and 11 for an integer, so the blanks are
  // the width less the text: 24 - 17 = 7 for 1.0, 15 - 12 = 3 for 0.02F. Texts and blanks items
  // have no field and appear as they are.
  const ItemCase cases[] = {
      {"double, 17 characters", 1.0, blanks(7) + "1.000000000000000"},
      {"double, 18 characters", 12.5, blanks(6) + "12.500000000000000"},
      {"double, 19 characters", 100.1, blanks(5) + "100.100000000000000"},
      {"double, 23 characters", 1234567.891, blanks(1) + "1234567.891000000000000"},
      {"double, 24 characters fill the field", -1234567.891, "-1234567.891000000000000"},
      {"double in exponent form", 0.0, blanks(2) + "0.000000000000000E+000"},
      {"double marker", std::numeric_limits<double>::infinity(), blanks(2) + "1#INF" + std::string(17, '.')},
      {"single in exponent form", 0.02F, blanks(3) + "2.000000E-02"},
      {"single, 9 characters", 12.5F, blanks(6) + "12.500000"},
      {"single, 11 characters", 1234.567F, blanks(4) + "1234.567000"},
      {"single marker", std::numeric_limits<float>::infinity(), blanks(2) + "1#INF........"},
      {"integer, one digit", std::int32_t{7}, blanks(10) + "7"},
      {"integer, 11 characters fill the field", mostNegative, "-2147483648"},
      {"text with its blanks", OutputItem("  A  "), "  A  "},
      {"56 blanks", OutputItem::blanks(56), blanks(56)},
  };
  for (const ItemCase& c : cases) {
    EXPECT_EQ(firstLine([&](ConsoleOut& out) { out.writeRecord({c.item}); }), c.expected) << c.what;
  }
}

struct LineCase {
  const char* what;
  // Held as a callable so that the statement runs only once firstLine has a ConsoleOut to pass to
  // it.
  std::function<void(ConsoleOut&)> statement;
  std::string expected;
};

// A separating blank goes only between two numbers that follow each other directly; next to a text
// there is none. Other blanks in front of a number come from its field.
TEST(WriteRecord, WholeLines) {
  const LineCase cases[] = {
      {"integer after a text gets no separating blank",
       [](ConsoleOut& out) {
         out.writeRecord({"CAMPIONE DI", std::int32_t{7}, "       ELEMENTI IN MEMORIA.  -OK-"});
       },
       "CAMPIONE DI" + blanks(10) + "7" + "       ELEMENTI IN MEMORIA.  -OK-"},
      {"two-digit integer",
       [](ConsoleOut& out) {
         // The second digit takes a column from the field, so the text that follows starts in the
         // same place as with a one-digit count.
         out.writeRecord({"CAMPIONE DI", std::int32_t{25}, "       ELEMENTI IN MEMORIA.  -OK-"});
       },
       "CAMPIONE DI" + blanks(9) + "25" + "       ELEMENTI IN MEMORIA.  -OK-"},
      {"single after a text",
       [](ConsoleOut& out) {
         out.writeRecord({"IL LIVELLO DI SIGNIFICATIVITA'DEL TEST G=", 0.02F});
       },
       "IL LIVELLO DI SIGNIFICATIVITA'DEL TEST G=" + blanks(3) + "2.000000E-02"},
      {"the longest line",
       [](ConsoleOut& out) {
         out.writeRecord({"               MEDIA...........M = ", 12.5});
       },
       "               MEDIA...........M = " + blanks(6) + "12.500000000000000"},
      {"number, text, number: no separating blank",
       [](ConsoleOut& out) {
         out.writeRecord({12.5, " +/-", 0.1234});
       },
       blanks(6) + "12.500000000000000" + " +/-" + blanks(2) + "1.234000000000000E-001"},
      {"two numbers in a row: one separating blank",
       [](ConsoleOut& out) {
         // The first number fills columns 1 to 24, the separating blank is column 25, and the
         // second field, 6 blanks and 18 characters, ends at column 49.
         out.writeRecord({1.5, -2.5});
       },
       blanks(7) + "1.500000000000000" + blanks(1) + blanks(6) + "-2.500000000000000"},
      {"a full field after a text touches it",
       [](ConsoleOut& out) {
         out.writeRecord({"X=", -1234567.891});
       },
       "X=-1234567.891000000000000"},
      {"a full field after a number keeps the separating blank",
       [](ConsoleOut& out) {
         // The four blanks before the last number are one separating blank and three of its
         // 15-column field.
         out.writeRecord({std::int32_t{1}, std::numeric_limits<std::int32_t>::min(), 0.5F});
       },
       blanks(10) + "1" + " -2147483648" + blanks(4) + "5.000000E-01"},
      {"a text clears the number flag",
       [](ConsoleOut& out) {
         out.writeRecord({std::int32_t{1}, "|", std::int32_t{2}});
       },
       blanks(10) + "1|" + blanks(10) + "2"},
  };
  for (const LineCase& c : cases) EXPECT_EQ(firstLine(c.statement), c.expected) << c.what;
}

TEST(WriteRecord, EachStatementWritesThePendingLineEndAndItsLineInOneWrite) {
  // Both ends must be terminals here: on a redirected console the input steps below would neither
  // write nor clear the line end.
  MemoryPort port("", {.inputTerminal = true, .outputTerminal = true});
  ConsoleOut out(port);
  EXPECT_FALSE(out.lineEndPending());

  out.writeRecord({"PRIMA"});
  EXPECT_EQ(port.out(), "PRIMA");
  EXPECT_EQ(port.writeCount(), 1U);
  EXPECT_TRUE(out.lineEndPending());

  out.writeRecord({"SECONDA"});
  EXPECT_EQ(port.out(), "PRIMA\r\nSECONDA");
  // Two writes, not three: the owed line end and SECONDA went out together.
  EXPECT_EQ(port.writeCount(), 2U);

  // An input statement on a shared console writes the line end when it starts and takes
  // in the typed line: the next line follows with nothing before it.
  EXPECT_TRUE(out.writeLineEndBeforeInput());
  EXPECT_EQ(port.out(), "PRIMA\r\nSECONDA\r\n");
  // Writing the line end before input does not settle it; only taking in the typed line clears the
  // flag.
  EXPECT_TRUE(out.lineEndPending());
  out.inputLineTakenIn();
  EXPECT_FALSE(out.lineEndPending());
  // With nothing owed the call returns false and makes no write, which the count of 4 below
  // confirms: PRIMA, SECONDA, the lone line end and TERZA.
  EXPECT_FALSE(out.writeLineEndBeforeInput());
  out.writeRecord({"TERZA"});
  EXPECT_EQ(port.out(), "PRIMA\r\nSECONDA\r\nTERZA");
  EXPECT_EQ(port.writeCount(), 4U);

  // A line of blanks alone is still a line: it brings out the previous line end and leaves its own
  // pending.
  out.writeRecord({OutputItem::blanks(36)});
  EXPECT_EQ(port.out(), "PRIMA\r\nSECONDA\r\nTERZA\r\n" + blanks(36));
  EXPECT_EQ(port.writeCount(), 5U);
  EXPECT_TRUE(out.lineEndPending());
}

TEST(WriteRecord, ALineNeverGoesBeyondItsColumns) {
  MemoryPort port("");
  ConsoleOut out(port);
  out.writeRecord({"A"});
  // The 79 blanks use up the line, so the text and both numbers are dropped rather than wrapped.
  // The line end in front does not count towards the 79 columns.
  out.writeRecord({OutputItem::blanks(79), "TOO LONG", 1.5, 2.5});
  EXPECT_EQ(port.out(), "A\r\n" + blanks(79));
}

TEST(ConsoleOut, SharedOnlyOnATerminal) {
  MemoryPort terminal("", {.inputTerminal = true, .outputTerminal = true});
  MemoryPort redirected("");
  EXPECT_TRUE(ConsoleOut(terminal).shared());
  EXPECT_FALSE(ConsoleOut(redirected).shared());
}

struct WriteFailureCase {
  Port::WriteStatus status;
  std::string_view report;
};

// Both statuses make writeRecord report on the error stream and end the run, which MemoryPort
// turns into a RunEnded exception that the test can catch.
TEST(WriteRecord, RefusedWriteEndsTheRunWithItsReport) {
  const WriteFailureCase cases[] = {
      {Port::WriteStatus::deviceFull,
       "\r\nrun-time error F6422: WRITE(CON)\r\n- no space left on device\r\n"},
      {Port::WriteStatus::accessDenied,
       "\r\nrun-time error F6421: WRITE(CON)\r\n- file read-only or locked against writing\r\n"},
  };
  for (const WriteFailureCase& c : cases) {
    MemoryPort port("");
    ConsoleOut out(port);
    out.writeRecord({"PRIMA"});
    // Set after the first line has gone out, so the write that fails is one carrying both a line
    // end and a text.
    port.failWrites(c.status);
    try {
      out.writeRecord({"SECONDA"});
      // Reached only when writeRecord returns, since ending the run throws.
      ADD_FAILURE() << "the run went on after a refused write";
    } catch (const MemoryPort::RunEnded& ended) {
      EXPECT_EQ(ended.status, 1);
    }
    EXPECT_EQ(port.err(), c.report);
    // Nothing of the refused write arrives, not even its line end; the report begins with a line
    // end of its own.
    EXPECT_EQ(port.out(), "PRIMA");
  }
}

TEST(WriteRecord, OtherWriteFailuresAreIgnored) {
  MemoryPort port("");
  ConsoleOut out(port);
  port.failWrites(Port::WriteStatus::otherFailure);
  out.writeRecord({"PRIMA"});
  out.writeRecord({"SECONDA"});
  out.runCloses();
  EXPECT_FALSE(out.lineEndPending());
  EXPECT_EQ(port.err(), "");
  // The port counts attempts, failed ones too: PRIMA, then the line end with SECONDA, then the
  // line end at the close. The pending flag moves on as if each write had succeeded.
  EXPECT_EQ(port.writeCount(), 3U);
}

// A line end written on its own reports no failure, whatever the write returns.
TEST(LineEnd, AFailureIsIgnored) {
  // These are the two statuses that end the run when a record is written.
  for (const Port::WriteStatus status : {Port::WriteStatus::deviceFull, Port::WriteStatus::accessDenied}) {
    MemoryPort port("");
    ConsoleOut out(port);
    out.writeRecord({"PRIMA"});
    port.failWrites(status);
    out.lineEndBeforeClosingMessage();
    // The line end before the closing message leaves the flag set, so runCloses tries once more
    // and then clears it. With PRIMA that makes three writes.
    EXPECT_TRUE(out.lineEndPending());
    out.runCloses();
    EXPECT_FALSE(out.lineEndPending());
    EXPECT_EQ(port.writeCount(), 3U);
    EXPECT_EQ(port.err(), "");
  }
}

// Each moment of the protocol, on a shared console and on a redirected one: what it
// writes and whether a line end is pending after it.
TEST(LineEnd, ProtocolMoments) {
  struct Row {
    const char* what;
    bool shared;
    // A plain function pointer is enough because the lambdas in the rows capture nothing.
    void (*moment)(ConsoleOut&);
    const char* written;  // after the line "PROMPT"
    bool pendingAfter;
  };
  // Only a shared console lets input settle the line end; on a redirected one both input steps
  // leave it owed. The closing message writes a line end but keeps the flag, while the close
  // writes one and clears it, shared or not.
  const Row rows[] = {
      {"input starts, shared", true, [](ConsoleOut& out) { out.writeLineEndBeforeInput(); }, "\r\n", true},
      {"input starts, redirected", false, [](ConsoleOut& out) { out.writeLineEndBeforeInput(); }, "", true},
      {"line taken in, shared", true, [](ConsoleOut& out) { out.inputLineTakenIn(); }, "", false},
      {"line taken in, redirected", false, [](ConsoleOut& out) { out.inputLineTakenIn(); }, "", true},
      {"before the closing message", false, [](ConsoleOut& out) { out.lineEndBeforeClosingMessage(); },
       "\r\n", true},
      {"the run closes", false, [](ConsoleOut& out) { out.runCloses(); }, "\r\n", false},
      {"the run closes, shared", true, [](ConsoleOut& out) { out.runCloses(); }, "\r\n", false},
  };
  for (const Row& row : rows) {
    // Adds the row's label to a failure of either check below.
    SCOPED_TRACE(row.what);
    MemoryPort port("", {.inputTerminal = row.shared, .outputTerminal = row.shared});
    ConsoleOut out(port);
    out.writeRecord({"PROMPT"});
    row.moment(out);
    EXPECT_EQ(port.out(), std::string("PROMPT") + row.written);
    EXPECT_EQ(out.lineEndPending(), row.pendingAfter);
  }
  // With nothing pending, neither the closing message nor the close writes anything.
  MemoryPort port("");
  // No record is written on this ConsoleOut, so there is no line to end.
  ConsoleOut out(port);
  out.lineEndBeforeClosingMessage();
  out.runCloses();
  EXPECT_EQ(port.out(), "");
}

}  // namespace
}  // namespace testg::console
