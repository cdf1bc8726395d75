// The command line: the program answers the questions about itself and refuses every
// other argument before any dialogue starts; without arguments the dialogue runs.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program/program_run.h"

namespace testg::testing {
namespace {

const std::string kRoad = "6\n10.02\n10.05\n9.98\n10.01\n10.5\n9.99\n0.05\n0\n";

TEST(CommandLine, HelpOnStandardOutputWithStatusZero) {
  for (const char* option : {"-h", "--help"}) {
    SCOPED_TRACE(option);
    const ProgramResult run = runProgramWith(std::vector<std::string>{option}, kRoad);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("Usage: testg\n       testg < FILE\n")) << run.out;
    for (const char* subject : {"Ctrl-D", "Exit status", "132", "man testg", "--version", "--record"}) {
      EXPECT_NE(run.out.find(subject), std::string::npos) << subject;
    }
    // Nothing of the dialogue: the observations on standard input are not read.
    EXPECT_EQ(run.out.find("DIGITARE"), std::string::npos);
  }
}

TEST(CommandLine, VersionIsTheProjectVersion) {
  const ProgramResult run = runProgramWith(std::vector<std::string>{"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "testg " TESTG_EXPECTED_VERSION "\n");
  EXPECT_EQ(run.err, "");
}

// With both questions asked, the first one is answered, and only that one.
TEST(CommandLine, OfTwoQuestionsTheFirstIsAnswered) {
  const ProgramResult helpFirst = runProgramWith(std::vector<std::string>{"--help", "--version"});
  EXPECT_EQ(helpFirst.status, 0);
  EXPECT_TRUE(helpFirst.out.starts_with("Usage: testg\n")) << helpFirst.out;
  EXPECT_EQ(helpFirst.out.find("testg " TESTG_EXPECTED_VERSION "\n"), std::string::npos);
  EXPECT_EQ(helpFirst.err, "");

  const ProgramResult versionFirst = runProgramWith(std::vector<std::string>{"--version", "--help"});
  EXPECT_EQ(versionFirst.status, 0);
  EXPECT_EQ(versionFirst.out, "testg " TESTG_EXPECTED_VERSION "\n");
  EXPECT_EQ(versionFirst.err, "");
}

TEST(CommandLine, AnyOtherArgumentIsNamedAndRefusedWithStatusTwo) {
  struct Row {
    std::vector<std::string> arguments;
    const char* named;
  };
  const Row rows[] = {
      {{"data.txt"}, "data.txt"},         {{"-v"}, "-v"},
      {{"--help=all"}, "--help=all"},     {{""}, ""},
      {{"--help", "road.in"}, "road.in"}, {{"--", "--version"}, "--"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.named);
    const ProgramResult run = runProgramWith(row.arguments, kRoad);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "testg: unknown argument '" + std::string(row.named) + "'; see 'testg --help'\n");
  }
}

TEST(CommandLine, HelpThatCannotBeWrittenFails) {
  const ProgramResult run = runProgramWith(std::vector<std::string>{"--help"}, "", OutputMode::deviceFull);
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace testg::testing
