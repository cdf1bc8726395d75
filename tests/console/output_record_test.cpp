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

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// What the first statement of a run writes: its line alone.
std::string firstLine(const std::function<void(ConsoleOut&)>& statement) {
  MemoryPort port("");
  ConsoleOut out(port);
  statement(out);
  EXPECT_EQ(port.writeCount(), 1U);
  EXPECT_TRUE(out.lineEndPending());
  return port.out();
}

struct ItemCase {
  const char* what;
  OutputItem item;
  std::string expected;
};

TEST(WriteRecord, SingleItemsAreRightJustifiedInTheirFields) {
  const std::int32_t mostNegative = std::numeric_limits<std::int32_t>::min();
  const ItemCase cases[] = {
      {"double 12.5", 12.5, blanks(6) + "12.500000000000000"},
      {"double 0.0", 0.0, blanks(2) + "0.000000000000000E+000"},
      {"double -3.25", -3.25, blanks(6) + "-3.250000000000000"},
      {"double 1234567.891", 1234567.891, blanks(1) + "1234567.891000000000000"},
      {"double -1234567.891", -1234567.891, "-1234567.891000000000000"},
      {"double 0.000123", 0.000123, blanks(2) + "1.230000000000000E-004"},
      {"double 1.0E+20", 1.0E+20, blanks(2) + "1.000000000000000E+020"},
      {"double 1.0", 1.0, blanks(7) + "1.000000000000000"},
      {"double 0.5", 0.5, blanks(2) + "5.000000000000000E-001"},
      {"double 9999999.0", 9999999.0, blanks(1) + "9999999.000000000000000"},
      {"double 10000000.0", 10000000.0, blanks(2) + "1.000000000000000E+007"},
      {"double 100.1", 100.1, blanks(5) + "100.100000000000000"},
      {"double one third", 1.0 / 3.0, blanks(2) + "3.333333333333333E-001"},
      {"double +infinity", std::numeric_limits<double>::infinity(),
       blanks(2) + "1#INF" + std::string(17, '.')},
      {"double -infinity", -std::numeric_limits<double>::infinity(),
       blanks(2) + "1#INF" + std::string(17, '.')},
      {"single 0.02", 0.02F, blanks(3) + "2.000000E-02"},
      {"single 0.01", 0.01F, blanks(3) + "1.000000E-02"},
      {"single 12.5", 12.5F, blanks(6) + "12.500000"},
      {"single 1234.567", 1234.567F, blanks(4) + "1234.567000"},
      {"single 0.0", 0.0F, blanks(3) + "0.000000E+00"},
      {"single infinity", std::numeric_limits<float>::infinity(), blanks(2) + "1#INF........"},
      {"integer 7", std::int32_t{7}, blanks(10) + "7"},
      {"integer 0", std::int32_t{0}, blanks(10) + "0"},
      {"integer -2147483648", mostNegative, "-2147483648"},
      {"text with its blanks", OutputItem("  A  "), "  A  "},
      {"56 blanks", OutputItem::blanks(56), blanks(56)},
  };
  for (const ItemCase& c : cases) {
    EXPECT_EQ(firstLine([&](ConsoleOut& out) { out.writeRecord({c.item}); }), c.expected) << c.what;
  }
}

struct LineCase {
  const char* what;
  std::function<void(ConsoleOut&)> statement;
  std::string expected;
};

TEST(WriteRecord, WholeLines) {
  const LineCase cases[] = {
      {"integer after a text gets no separating blank",
       [](ConsoleOut& out) {
         out.writeRecord({"CAMPIONE DI", std::int32_t{7}, "       ELEMENTI IN MEMORIA.  -OK-"});
       },
       "CAMPIONE DI" + blanks(10) + "7" + "       ELEMENTI IN MEMORIA.  -OK-"},
      {"two-digit integer",
       [](ConsoleOut& out) {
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
  MemoryPort port("");
  ConsoleOut out(port);
  EXPECT_FALSE(out.lineEndPending());

  out.writeRecord({"PRIMA"});
  EXPECT_EQ(port.out(), "PRIMA");
  EXPECT_EQ(port.writeCount(), 1U);
  EXPECT_TRUE(out.lineEndPending());

  out.writeRecord({"SECONDA"});
  EXPECT_EQ(port.out(), "PRIMA\r\nSECONDA");
  EXPECT_EQ(port.writeCount(), 2U);

  // An input statement on a shared console has written the line end and taken in the
  // typed line: the next line follows with nothing before it.
  out.writeLineEnd();
  EXPECT_TRUE(out.lineEndPending());
  out.setLineEndPending(false);
  out.writeRecord({"TERZA"});
  EXPECT_EQ(port.out(), "PRIMA\r\nSECONDA\r\nTERZA");
  EXPECT_EQ(port.writeCount(), 4U);

  out.writeRecord({OutputItem::blanks(36)});
  EXPECT_EQ(port.out(), "PRIMA\r\nSECONDA\r\nTERZA\r\n" + blanks(36));
  EXPECT_EQ(port.writeCount(), 5U);
  EXPECT_TRUE(out.lineEndPending());
}

TEST(WriteRecord, ALineNeverGoesBeyondItsColumns) {
  MemoryPort port("");
  ConsoleOut out(port);
  out.writeRecord({"A"});
  out.writeRecord({OutputItem::blanks(79), "TOO LONG", 1.5, 2.5});
  EXPECT_EQ(port.out(), "A\r\n" + blanks(79));
}

TEST(ConsoleOut, SharedOnlyOnATerminal) {
  MemoryPort terminal("", true);
  MemoryPort redirected("", false);
  EXPECT_TRUE(ConsoleOut(terminal).shared());
  EXPECT_FALSE(ConsoleOut(redirected).shared());
}

struct WriteFailureCase {
  Port::WriteStatus status;
  std::string_view report;
};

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
    port.failWrites(c.status);
    try {
      out.writeRecord({"SECONDA"});
      ADD_FAILURE() << "the run went on after a refused write";
    } catch (const MemoryPort::RunEnded& ended) {
      EXPECT_EQ(ended.status, 1);
    }
    EXPECT_EQ(port.err(), c.report);
    EXPECT_EQ(port.out(), "PRIMA");
  }
}

TEST(WriteRecord, OtherWriteFailuresAreIgnored) {
  MemoryPort port("");
  ConsoleOut out(port);
  port.failWrites(Port::WriteStatus::otherFailure);
  out.writeRecord({"PRIMA"});
  out.writeRecord({"SECONDA"});
  out.writeLineEnd();
  EXPECT_TRUE(out.lineEndPending());
  EXPECT_EQ(port.err(), "");
  EXPECT_EQ(port.writeCount(), 3U);
}

TEST(WriteLineEnd, AFailureIsIgnored) {
  MemoryPort port("");
  ConsoleOut out(port);
  out.writeRecord({"PRIMA"});
  port.failWrites(Port::WriteStatus::deviceFull);
  out.writeLineEnd();
  EXPECT_TRUE(out.lineEndPending());
  EXPECT_EQ(port.err(), "");
}

}  // namespace
}  // namespace testg::console
