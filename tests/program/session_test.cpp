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

}  // namespace
}  // namespace testg::testing
