// Whole sessions against the built program: standard input from a file, standard output
// and standard error compared byte for byte with the golden files, and the exit status.

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "program/golden_sessions.h"
#include "program/program_run.h"

namespace testg::testing {
namespace {

class Session : public ::testing::TestWithParam<const char*> {};

TEST_P(Session, MatchesGoldenBytes) {
  const std::string name = GetParam();
  const ProgramResult run = runProgram(golden(name, ".in"));
  EXPECT_EQ(run.out, golden(name, ".out"));
  EXPECT_EQ(run.err, golden(name, ".err"));
  EXPECT_EQ(run.status, std::stoi(golden(name, ".status")));
}

// Every session of the folder, each test named after its session.
INSTANTIATE_TEST_SUITE_P(Golden, Session, ::testing::ValuesIn(kGoldenSessions),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// What the program does never depends on how a pipe splits the stream.
TEST(Session, ByteByBytePipeGivesTheSameBytesAsAFile) {
  for (const char* name : {"road", "two_cycles", "null_repeat_line_end"}) {
    const std::string input = golden(name, ".in");
    const ProgramResult fromFile = runProgram(input);
    const ProgramResult fromPipe = runProgram(input, InputMode::pipeByteByByte);
    EXPECT_EQ(fromPipe.out, fromFile.out) << name;
    EXPECT_EQ(fromPipe.err, fromFile.err) << name;
    EXPECT_EQ(fromPipe.status, fromFile.status) << name;
  }
}

TEST(Session, OutputFaults) {
  const std::string input = golden("road", ".in");

  const ProgramResult full = runProgram(input, InputMode::file, OutputMode::deviceFull);
  EXPECT_EQ(full.err, crlf("\nrun-time error F6422: WRITE(CON)\n- no space left on device\n"));
  EXPECT_EQ(full.status, 1);

  const ProgramResult readOnly = runProgram(input, InputMode::file, OutputMode::readOnly);
  EXPECT_EQ(readOnly.err,
            crlf("\nrun-time error F6421: WRITE(CON)\n- file read-only or locked against writing\n"));
  EXPECT_EQ(readOnly.status, 1);
}

TEST(Session, ClosedInput) {
  const ProgramResult closed = runProgram(golden("road", ".in"), InputMode::closed);
  EXPECT_EQ(closed.err,
            crlf("\nrun-time error F6500: READ(CON)\n- file not open for reading or file locked\n"));
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.out, golden("end_at_size", ".out"));  // the banner and the prompt came out first
}

// NUL and Ctrl-Z bytes are dropped at the end of each read, and a read from a file takes
// at most 132 bytes: as the manual's INPUT FORMS say, where they stand in the line
// decides what they do.
TEST(Session, NulAndCtrlZBytesAtTheEndOfARead) {
  const std::string plain = "3\n1\n2\n4\n0.05\n0\n";
  struct Case {
    const char* what;
    std::string input;
    int status;
    const char* code;  // the report's, or none
  };
  const Case cases[] = {
      {"ten NULs after a value, then its line feed: characters of the value",
       "3\n1" + std::string(10, '\0') + "\n2\n4\n0.05\n0\n", 1, "F6103"},
      {"131 NULs after a value: the end of its read, dropped",
       "3\n1" + std::string(131, '\0') + "\n2\n4\n0.05\n0\n", 0, nullptr},
      {"132 NULs from the start of a line: a read of nothing, the end of input",
       "3\n1\n" + std::string(132, '\0') + "\n2\n4\n0.05\n0\n", 1, "F6501"},
      {"132 Ctrl-Z bytes: the same", "3\n1\n" + std::string(132, '\x1a') + "\n2\n4\n0.05\n0\n", 1, "F6501"},
  };
  const ProgramResult read = runProgram(plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult run = runProgram(c.input);
    EXPECT_EQ(run.status, c.status);
    if (c.code == nullptr) {
      EXPECT_EQ(run.out, read.out);
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.code), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace testg::testing
