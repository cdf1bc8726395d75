// The record where writing fails, as a user meets it: a FIFO whose reader leaves, a
// file-size limit, a full device, a line left unfinished in the file, a FIFO with no
// reader, standard output named as the record. Each run keeps the dialogue's own bytes,
// ends with the status that tells whether the record lacks a cycle, and leaves a file
// whose every whole line parses.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "program/program_run.h"

#if TESTG_HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif

namespace testg::testing {
namespace {

// The road's cycle without its closing answer.
std::string roadCycle() {
  const std::string input = golden("road", ".in");
  return input.substr(0, input.rfind("0\n"));
}

// A record file's lines that end with a line feed, and the bytes after the last one.
struct RecordLines {
  std::vector<std::string> whole;
  std::string rest;
};

RecordLines recordLines(const std::string& text) {
  RecordLines lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.whole.push_back(text.substr(start, end - start));
  }
  lines.rest = text.substr(start);
  return lines;
}

// A line that a strict JSON reader takes for one value. The tests that read lines back
// are skipped without the reader.
#if TESTG_HAVE_NLOHMANN_JSON
bool parses(const std::string& line) { return nlohmann::json::accept(line); }
#define SKIP_WITHOUT_JSON_READER()
#else
bool parses(const std::string&) { return false; }
#define SKIP_WITHOUT_JSON_READER() GTEST_SKIP() << "nlohmann-json3-dev is not installed"
#endif

std::string failedWrite(const std::string& path, const std::string& reason) {
  return "\r\ntestg: cannot write to the record file '" + path + "': " + reason +
         "; the cycles from here on are not recorded\r\n";
}

// A FIFO of its own in the test's temporary folder.
std::string fifoPath() {
  const std::string path = tempPath("fifo");
  std::remove(path.c_str());
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  return path;
}

std::vector<std::string> recordOption(const std::string& path) { return {"--record", path}; }

// The reader of a FIFO takes the first cycle's line and goes away before the second
// cycle completes: the second write fails with EPIPE and no signal; said once, the
// dialogue goes on to its end, and the status tells that the record lacks a cycle.
TEST(RecordWhereWritingFails, AFifoWhoseReaderLeaves) {
  SKIP_WITHOUT_JSON_READER();
  const std::string fifo = fifoPath();
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::string input = roadCycle() + "1\n" + roadCycle() + "0\n";
  Started program(recordOption(fifo));
  ASSERT_TRUE(program.type(roadCycle()));

  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (got.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{reader, POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    std::array<char, 4096> chunk{};
    const ssize_t n = ::read(reader, chunk.data(), chunk.size());
    if (n > 0) got.append(chunk.data(), static_cast<std::size_t>(n));
  }
  ::close(reader);
  ASSERT_TRUE(got.ends_with('\n')) << got;
  EXPECT_TRUE(parses(got.substr(0, got.size() - 1))) << got;

  const ProgramResult run = program.finish(input.substr(roadCycle().size()));
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, runProgram(input).out);
  EXPECT_EQ(run.err, failedWrite(fifo, "Broken pipe"));
  std::remove(fifo.c_str());
}

// Under a file-size limit the second line fits only in part: a short write, reported
// with its count and not completed by a second write; no signal ends the run, nor at a
// limit that the file has reached. The next run appends below the fragment, so that
// each of its lines stands alone.
TEST(RecordWhereWritingFails, AFileSizeLimitLeavesAFragmentThatTheNextRunStepsPast) {
  SKIP_WITHOUT_JSON_READER();
  const std::string path = tempPath("record");
  constexpr rlim_t kLimit = 3000;
  const std::string input = roadCycle() + "1\n" + roadCycle() + "1\n" + roadCycle() + "0\n";
  Started program(recordOption(path), {.fileLimit = kLimit});
  const ProgramResult run = program.finish(input);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, runProgram(input).out);

  const std::string limited = readFile(path);
  ASSERT_EQ(limited.size(), kLimit);
  const RecordLines kept = recordLines(limited);
  ASSERT_EQ(kept.whole.size(), 1U);
  EXPECT_TRUE(parses(kept.whole[0])) << kept.whole[0];
  // The second line is as long as the first: its number of the cycle has one digit too.
  const std::size_t lineSize = kept.whole[0].size() + 1;
  EXPECT_EQ(run.err, failedWrite(path, "only " + std::to_string(kept.rest.size()) + " of " +
                                           std::to_string(lineSize) + " bytes were written"));
  EXPECT_FALSE(parses(kept.rest));

  // A limit at the end of the first line: the second write starts at the limit and
  // fails whole, EFBIG (and SIGXFSZ, which is held back).
  const std::string atLimit = tempPath("record");
  Started stopped(recordOption(atLimit), {.fileLimit = lineSize});
  const ProgramResult full = stopped.finish(input);
  EXPECT_EQ(full.status, 3);
  EXPECT_EQ(full.out, run.out);
  EXPECT_EQ(full.err, failedWrite(atLimit, "File too large"));
  EXPECT_EQ(readFile(atLimit).size(), lineSize);
  std::remove(atLimit.c_str());

  const ProgramResult next = runProgramWith(recordOption(path), golden("road", ".in"));
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.err, "");
  const std::string after = readFile(path);
  ASSERT_TRUE(after.starts_with(limited + "\n")) << after.substr(limited.size());
  const RecordLines all = recordLines(after);
  EXPECT_EQ(all.rest, "");
  ASSERT_EQ(all.whole.size(), 3U);
  EXPECT_TRUE(parses(all.whole[0]));
  EXPECT_FALSE(parses(all.whole[1]));
  EXPECT_TRUE(parses(all.whole[2]));
  std::remove(path.c_str());
}

// A file that ends in a line left unfinished (by a failure, a crash, another program)
// gets a line feed before the first line appended; a file that ends with a line feed,
// or holds nothing, gets none.
TEST(RecordWhereWritingFails, ALineLeftUnfinishedInTheFileStandsAlone) {
  SKIP_WITHOUT_JSON_READER();
  struct Case {
    const char* before;
    const char* between;
  };
  for (const Case& c : {Case{"", ""}, Case{"{\"format\":\"testg-rec", "\n"}, Case{"a whole line\n", ""},
                        Case{"\n", ""}, Case{"x", "\n"}}) {
    SCOPED_TRACE(c.before);
    const std::string path = tempPath("record");
    {
      std::ofstream file(path, std::ios::binary);
      file << c.before;
    }
    const ProgramResult run = runProgramWith(recordOption(path), golden("two_cycles", ".in"));
    EXPECT_EQ(run.status, 0);
    const std::string text = readFile(path);
    ASSERT_TRUE(text.starts_with(std::string(c.before) + c.between + "{\"format\"")) << text.substr(0, 80);
    const RecordLines lines =
        recordLines(text.substr(std::string(c.before).size() + std::string(c.between).size()));
    EXPECT_EQ(lines.rest, "");
    ASSERT_EQ(lines.whole.size(), 2U);
    for (const std::string& line : lines.whole) EXPECT_TRUE(parses(line)) << line;
    std::remove(path.c_str());
  }
}

// A device that refuses every write: said once, the dialogue's bytes unchanged, the
// status of a record that lacks a cycle.
TEST(RecordWhereWritingFails, AFullDevice) {
  const ProgramResult run = runProgramWith(recordOption("/dev/full"), golden("two_cycles", ".in"));
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, golden("two_cycles", ".out"));
  EXPECT_EQ(run.err, failedWrite("/dev/full", "No space left on device"));

  // A run that ends with its own report keeps that report's status.
  const std::string unanswered = roadCycle();
  const ProgramResult ended = runProgramWith(recordOption("/dev/full"), unanswered);
  EXPECT_EQ(ended.status, 1);
  EXPECT_TRUE(ended.err.starts_with(failedWrite("/dev/full", "No space left on device"))) << ended.err;
  EXPECT_NE(ended.err.find("F6501"), std::string::npos) << ended.err;
}

// Opening never waits: a FIFO that no program reads is refused before the banner, like
// any file that cannot be opened.
TEST(RecordWhereWritingFails, AFifoWithNoReaderIsRefused) {
  const std::string fifo = fifoPath();
  const ProgramResult run = runProgramWith(recordOption(fifo), golden("road", ".in"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "testg: cannot open the record file '" + fifo + "': No such device or address\n");
  std::remove(fifo.c_str());
}

// Standard output named as the record would interleave the JSON with the dialogue:
// refused, whether standard output is a file or a pipe.
TEST(RecordWhereWritingFails, StandardOutputIsNotARecord) {
  const std::string refused = "testg: cannot open the record file '/dev/stdout': it is standard output\n";
  const ProgramResult toFile = runProgramWith(recordOption("/dev/stdout"), golden("road", ".in"));
  EXPECT_EQ(toFile.status, 2);
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(toFile.err, refused);
  Started toPipe(recordOption("/dev/stdout"));
  const ProgramResult piped = toPipe.finish(golden("road", ".in"));
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(piped.err, refused);
}

// The record's writes hold back SIGPIPE for themselves alone: standard output at a
// pipe whose reader has gone still ends the run with the signal (status 141).
TEST(RecordWhereWritingFails, StandardOutputAtAClosedPipeKeepsItsSignal) {
  const std::string path = tempPath("record");
  Started program(recordOption(path), {.outputGone = true});
  const ProgramResult run = program.finish(golden("two_cycles", ".in"));
  EXPECT_EQ(run.status, 128 + SIGPIPE);
  EXPECT_EQ(run.err, "");
  std::remove(path.c_str());
}

// The record's writes leave the signal mask as they found it: standard output's reader
// goes away after the first cycle's line is recorded, and the next write to standard
// output still ends the run with SIGPIPE.
TEST(RecordWhereWritingFails, AClosedStandardOutputAfterARecordedCycleKeepsItsSignal) {
  const std::string path = tempPath("record");
  Started program(recordOption(path));
  ASSERT_TRUE(program.type(roadCycle()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (readFile(path).find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(readFile(path).find('\n'), std::string::npos) << "the first cycle was not recorded";
  program.closeOutput();
  const ProgramResult run = program.finish("1\n" + roadCycle() + "0\n");
  EXPECT_EQ(run.status, 128 + SIGPIPE);
  EXPECT_EQ(run.err, "");
  std::remove(path.c_str());
}

// A FIFO whose reader opened it but starts reading late: the record's writes wait for
// it, as any write does, however much is recorded; more than a pipe holds (64 KiB)
// arrives whole, every line, and the run ends as usual.
TEST(RecordWhereWritingFails, AFifoWhoseReaderIsLateGetsEveryLine) {
  SKIP_WITHOUT_JSON_READER();
  const std::string fifo = fifoPath();
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  constexpr int kCycles = 40;  // some 2,600 bytes a line
  std::string input;
  for (int cycle = 1; cycle <= kCycles; ++cycle) input += roadCycle() + (cycle < kCycles ? "1\n" : "0\n");
  std::string got;
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    std::array<char, 4096> chunk{};
    for (ssize_t n; (n = ::read(reader, chunk.data(), chunk.size())) != 0;) {
      if (n > 0) got.append(chunk.data(), static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
  });
  Started program(recordOption(fifo));
  const ProgramResult run = program.finish(input);
  late.join();
  ::close(reader);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_GT(got.size(), 65536U);
  const RecordLines kept = recordLines(got);
  EXPECT_EQ(kept.rest, "");
  ASSERT_EQ(kept.whole.size(), static_cast<std::size_t>(kCycles));
  for (const std::string& line : kept.whole) EXPECT_TRUE(parses(line)) << line.substr(0, 80);
  std::remove(fifo.c_str());
}

}  // namespace
}  // namespace testg::testing
