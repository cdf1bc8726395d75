// The record where several runs append to it, or where the run starts with a standard
// stream closed, and what a message shows of a name: every cycle there once, whole and
// in order, never glued to another run's fragment; nothing meant for the console in the
// record, nothing of the record in the dialogue; each message one line of text.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "program/program_run.h"

#if TESTG_HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif

namespace testg::testing {
namespace {

std::vector<std::string> recordOption(const std::string& path) { return {"--record", path}; }

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

#if TESTG_HAVE_NLOHMANN_JSON

using Json = nlohmann::ordered_json;

// The road's cycle without its closing answer.
std::string roadCycle() {
  const std::string input = golden("road", ".in");
  return input.substr(0, input.rfind("0\n"));
}

// `count` cycles whose lines are longer than a pipe writes whole (4,096 bytes on
// Linux): 25 values, six of them flagged in turn, some 6,500 bytes a line.
std::string longCycles(int count) {
  std::string input = "25\n";
  for (const char* value : {"10.0", "10.1",  "9.9",  "10.05", "9.95", "10.02", "9.98", "10.0", "10.01",
                            "9.99", "10.03", "9.97", "10.04", "9.96", "10.0",  "10.1", "9.9",  "10.05",
                            "9.95", "30",    "40",   "50",    "60",   "70",    "80"}) {
    input += std::string(value) + "\n";
  }
  input += "0.05\n";
  std::string cycles;
  for (int cycle = 1; cycle <= count; ++cycle) cycles += input + (cycle < count ? "1\n" : "0\n");
  return cycles;
}

// Waits (for at most a minute) until the file holds `count` line feeds.
bool waitForLines(const std::string& path, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = readFile(path);
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The record's lines, each parsed; a line that does not parse fails the test.
std::vector<Json> parsedLines(const std::vector<std::string>& lines) {
  std::vector<Json> parsed;
  for (const std::string& line : lines) {
    EXPECT_TRUE(Json::accept(line)) << line.substr(0, 120);
    if (Json::accept(line)) parsed.push_back(Json::parse(line));
  }
  return parsed;
}

// Every run's cycles, 1, 2, 3, ... in order, `cycles` of each of `runs` runs.
void expectEveryCycleOnceInOrder(const std::vector<Json>& lines, std::size_t runs, int cycles) {
  std::map<std::string, int> last;
  for (const Json& line : lines) {
    int& cycle = last[line.at("run").get<std::string>()];
    EXPECT_EQ(line.at("cycle").get<int>(), cycle + 1) << line.at("run");
    cycle = line.at("cycle").get<int>();
  }
  EXPECT_EQ(last.size(), runs);
  for (const auto& [run, cycle] : last) EXPECT_EQ(cycle, cycles) << run;
}

const std::vector<std::string> kRealClock = {"SOURCE_DATE_EPOCH"};

// Run B is open on the file when run A appends and meets a file-size limit, leaving a
// fragment (status 3). B's next line starts below the fragment: nothing glued, B's
// cycles both there.
TEST(RecordShared, ARunOpenWhileAnotherLeavesAFragment) {
  const std::string path = tempPath("record");
  Started b(recordOption(path));
  ASSERT_TRUE(b.type(roadCycle()));
  ASSERT_TRUE(waitForLines(path, 1));
  const std::size_t first = readFile(path).size();

  Started a(recordOption(path), {.fileLimit = first + 100});
  const ProgramResult cut = a.finish(golden("road", ".in"));
  EXPECT_EQ(cut.status, 3);
  EXPECT_NE(cut.err.find("only 100 of"), std::string::npos) << cut.err;

  const ProgramResult run = b.finish("1\n" + golden("road", ".in"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = wholeLines(readFile(path));
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[1].size(), 100U) << "A's fragment on a line of its own";
  EXPECT_FALSE(Json::accept(lines[1]));
  const std::vector<Json> whole = parsedLines({lines[0], lines[2]});
  ASSERT_EQ(whole.size(), 2U);
  EXPECT_EQ(whole[0].at("run"), whole[1].at("run"));
  EXPECT_EQ(whole[1].at("cycle"), 2);
  std::remove(path.c_str());
}

// A descriptor limit of 4 leaves the program one descriptor beyond the standard three,
// unless a sanitizer's runtime or an emulator holds some of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif
const bool kOwnDescriptorsOnly = !kSanitized && std::getenv("TESTG_RUNNER") == nullptr;

// A file whose end the run cannot read back (write-only for it; no descriptor left for
// a second open) is never taken to end with a line feed: the first line starts below
// the fragment. A line of its own after a whole line is an empty line, not a lost cycle.
TEST(RecordShared, AFileWhoseEndCannotBeReadIsNeverGluedTo) {
  struct Case {
    const char* what;
    StartSetup setup;
    bool writeOnly;
  };
  const Case cases[] = {
      {"write-only for the run", {.unprivileged = true}, true},
      {"no descriptor left for a second open", {.descriptorLimit = 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.setup.descriptorLimit != RLIM_INFINITY && !kOwnDescriptorsOnly) continue;
    const std::string path = tempPath("record");
    writeFile(path, "{\"format\":\"testg-rec");
    if (c.writeOnly) {
      ASSERT_EQ(::chmod(path.c_str(), 0222), 0);
    }
    Started run(recordOption(path), c.setup);
    const ProgramResult ended = run.finish(golden("two_cycles", ".in"));
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.err, "");
    ::chmod(path.c_str(), 0644);
    const std::vector<std::string> lines = wholeLines(readFile(path));
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[0], "{\"format\":\"testg-rec");
    std::vector<std::string> rest(lines.begin() + 1, lines.end());
    // The run's own lines follow one another without an empty line between them.
    EXPECT_EQ(parsedLines(rest).size(), 2U);
    std::remove(path.c_str());
  }
}

// Eight runs appending to one regular file at once, each its cycles in turn: every line
// whole, none empty, every cycle of every run there once and in order.
TEST(RecordShared, EightRunsAtOnceOnOneFile) {
  const std::string path = tempPath("record");
  constexpr int kRuns = 8;
  constexpr int kCycles = 15;
  const std::vector<std::string> environment = kRealClock;
  std::vector<std::unique_ptr<Started>> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(std::make_unique<Started>(recordOption(path), StartSetup{.environment = environment}));
  }
  // Long lines, each written in several pages of the file.
  const std::string input = longCycles(kCycles);
  for (const std::unique_ptr<Started>& run : runs) ASSERT_TRUE(run->type(input.substr(0, input.size() / 2)));
  for (const std::unique_ptr<Started>& run : runs) {
    const ProgramResult ended = run->finish(input.substr(input.size() / 2));
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.err, "");
  }
  const std::vector<std::string> lines = wholeLines(readFile(path));
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kRuns * kCycles));
  for (const std::string& line : lines) EXPECT_FALSE(line.empty()) << "an empty line";
  expectEveryCycleOnceInOrder(parsedLines(lines), kRuns, kCycles);
  std::remove(path.c_str());
}

// Two runs on one FIFO, with lines longer than the pipe writes whole: each run's line
// reaches the reader whole, never mixed with the other's.
TEST(RecordShared, TwoRunsOnOneFifoKeepTheirLongLinesWhole) {
  const std::string fifo = tempPath("fifo");
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  constexpr int kCycles = 12;
  const std::string input = longCycles(kCycles);
  // A writer of the test's own keeps the FIFO open until both runs have ended.
  const int keep = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(keep, 0);
  std::string got;
  // A slow reader, a little at a time: the pipe stays full, and each write of a long
  // line goes in parts as room is made.
  std::thread read([&] {
    ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    std::array<char, 1024> chunk{};
    for (ssize_t n; (n = ::read(reader, chunk.data(), chunk.size())) != 0;) {
      if (n > 0) got.append(chunk.data(), static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const std::vector<std::string> environment = kRealClock;
  Started first(recordOption(fifo), {.environment = environment});
  Started second(recordOption(fifo), {.environment = environment});
  ASSERT_TRUE(first.type(input.substr(0, input.size() / 2)));
  ASSERT_TRUE(second.type(input.substr(0, input.size() / 2)));
  const ProgramResult one = first.finish(input.substr(input.size() / 2));
  const ProgramResult two = second.finish(input.substr(input.size() / 2));
  ::close(keep);
  read.join();
  ::close(reader);
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(two.status, 0);
  const std::vector<std::string> lines = wholeLines(got);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * kCycles));
  EXPECT_GT(lines[0].size(), 4096U);
  expectEveryCycleOnceInOrder(parsedLines(lines), 2, kCycles);
  std::remove(fifo.c_str());
}

#else

TEST(RecordShared, SkippedWithoutAJsonReader) { GTEST_SKIP() << "nlohmann-json3-dev is not installed"; }

#endif

// A standard stream closed when the run starts: the record never takes its descriptor.
// Standard error closed: a run-time error report goes nowhere, and the record holds the
// cycle alone. Standard output closed: the dialogue's first write fails (F6421), the
// record is not refused as standard output. Standard input closed: its read fails
// (F6500); the dialogue never reads the record.
TEST(RecordStreams, EachStandardStreamClosed) {
  struct Case {
    const char* what;
    std::size_t closed;
    const char* input;
    const char* report;  // in standard error, where it is open
    std::size_t lines;   // the record's
  };
  const Case cases[] = {
      {"standard input", 0, "", "F6500", 0},
      {"standard output", 1, "3\n1\n2\n4\n0.05\n0\n", "F6421", 0},
      {"standard error", 2, "3\n1\n2\n4\n0.05\n1\n1O\n", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tempPath("record");
    writeFile(path, "3\n1\n2\n4\n0.05\n0\n");  // what the dialogue would read from it
    const std::size_t before = readFile(path).size();
    StartSetup setup;
    setup.closed.at(c.closed) = true;
    Started run(recordOption(path), setup);
    const ProgramResult ended = run.finish(c.input);
    EXPECT_EQ(ended.status, 1);
    EXPECT_NE(ended.err.find(c.report), std::string::npos) << ended.err;
    EXPECT_EQ(ended.err.find("standard output"), std::string::npos) << ended.err;
    const std::string record = readFile(path).substr(before);
    const std::vector<std::string> lines = wholeLines(record);
    EXPECT_EQ(lines.size(), c.lines) << record;
    for (const std::string& line : lines) {
      EXPECT_TRUE(line.starts_with("{\"format\":\"testg-record/3\"")) << line.substr(0, 80);
      EXPECT_EQ(line.find("run-time error"), std::string::npos) << line;
    }
    std::remove(path.c_str());
  }
}

// A pseudo-terminal's device, opened by a test of its own.
class PseudoTerminal {
 public:
  PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      const char* name = ::ptsname(master_);
      if (name != nullptr) path_ = name;
    }
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  int master_;
  std::string path_;
};

// A record that is a terminal would put the JSON into a dialogue: refused before the
// banner.
TEST(RecordStreams, ATerminalIsRefused) {
  const PseudoTerminal terminal;
  ASSERT_FALSE(terminal.path().empty());
  const ProgramResult run = runProgramWith(recordOption(terminal.path()), golden("road", ".in"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "testg: cannot open the record file '" + terminal.path() + "': it is a terminal\n");
}

// A name with ESC, BEL, a line feed and a byte that is not UTF-8, in every message that
// names a file or an argument: shown escaped, each message one line, no control byte on
// the terminal.
TEST(Messages, EveryNameIsShownSafely) {
  const std::string hostile = "a\033]0;x\a\nb\xff";
  const std::string shown = "'a'$'\\033'']0;x'$'\\a\\n''b'$'\\377'";
  const std::string folder = std::string(::testing::TempDir()) + "testg-no-such-folder/";
  const std::string link = std::string(::testing::TempDir()) + hostile + std::to_string(::getpid());
  const std::string linkShown = "'" + std::string(::testing::TempDir()) +
                                "a'$'\\033'']0;x'$'\\a\\n''b'$'\\377''" + std::to_string(::getpid()) + "'";
  const PseudoTerminal terminal;
  struct Case {
    const char* what;
    const char* target;  // where the link leads, or none
    std::vector<std::string> arguments;
    std::string err;
    int status;
  };
  const std::vector<Case> cases = {
      {"an unknown argument",
       nullptr,
       {hostile},
       "testg: unknown argument " + shown + "; see 'testg --help'\n",
       2},
      {"a record that cannot be opened",
       nullptr,
       {"--record", folder + hostile},
       "testg: cannot open the record file '" + folder + shown.substr(1) + ": No such file or directory\n",
       2},
      {"a record that is standard output",
       "/dev/stdout",
       {"--record", link},
       "testg: cannot open the record file " + linkShown + ": it is standard output\n",
       2},
      {"a record that is a terminal",
       terminal.path().c_str(),
       {"--record", link},
       "testg: cannot open the record file " + linkShown + ": it is a terminal\n",
       2},
      {"a record that refuses a write",
       "/dev/full",
       {"--record", link},
       "\r\ntestg: cannot write to the record file " + linkShown +
           ": No space left on device; the cycles from here on are not recorded\r\n",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(link.c_str());
    if (c.target != nullptr) {
      ASSERT_EQ(::symlink(c.target, link.c_str()), 0);
    }
    const ProgramResult run = runProgramWith(c.arguments, golden("road", ".in"));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    for (const char byte : run.err) {
      if (byte != '\r' && byte != '\n') {
        EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << run.err;
      }
    }
  }
  std::remove(link.c_str());
}

// Standard output at a file-size limit: the write past it raises SIGXFSZ, which ends the
// run (128 + 25, as EXIT STATUS says); a record at the same limit is a failed write.
TEST(RecordStreams, StandardOutputAtAFileSizeLimitEndsWithTheSignal) {
  const std::string out = tempPath("out");
  Started run({}, {.fileLimit = 1024, .outputFile = out});
  const ProgramResult ended = run.finish(golden("road", ".in"));
  EXPECT_EQ(ended.status, 128 + SIGXFSZ);
  EXPECT_EQ(readFile(out).size(), 1024U);
  std::remove(out.c_str());
}

}  // namespace
}  // namespace testg::testing
