// The program on a pseudo-terminal, typed at as a person would: each line is typed only
// once its prompt is on the screen, and the test reads what the screen gets.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "program/program_run.h"

namespace {

class Terminal {
 public:
  // With `outputPath`, standard output goes to that file and only standard input and
  // standard error are the terminal. With `typedAhead`, those keys reach the terminal
  // before the program starts, in one write, while it is in raw mode as a shell's line
  // editor keeps it; the terminal is switched to canonical input just before the program
  // starts, as the shell does when it runs a command. `arguments` follow the program's
  // name on its command line.
  explicit Terminal(const char* outputPath = nullptr, std::string_view typedAhead = {},
                    std::span<const std::string> arguments = {}) {
    termios settings{};
    ::cfmakeraw(&settings);
    const termios raw = settings;
    // Canonical input with echo, as a terminal normally is; output unchanged, so the
    // screen receives exactly the program's bytes.
    settings.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
    settings.c_iflag |= ICRNL;
    settings.c_cc[VEOF] = 4;
    settings.c_cc[VMIN] = 1;
    int program = -1;
    if (::openpty(&master_, &program, nullptr, typedAhead.empty() ? &settings : &raw, nullptr) != 0) return;
    if (!typedAhead.empty()) {
      if (::write(master_, typedAhead.data(), typedAhead.size()) != static_cast<ssize_t>(typedAhead.size())) {
        return;
      }
      // The terminal takes the keys in its own time: only once all of them wait in its
      // input queue does the switch find them there, with no line marked in them.
      if (!queued(program, typedAhead.size())) return;
      ::tcsetattr(program, TCSANOW, &settings);
    }
    child_ = ::fork();
    if (child_ == 0) {
      ::close(master_);
      ::login_tty(program);
      if (outputPath != nullptr) ::dup2(::open(outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      testg::testing::execProgram(arguments);
    }
    ::close(program);
    // The test's own hold on the terminal, as the shell that started the program has:
    // it outlives the program, and shows what the program left in the input queue.
    if (child_ > 0) terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~Terminal() {
    if (terminal_ >= 0) ::close(terminal_);
    if (master_ >= 0) ::close(master_);
    if (child_ > 0 && status_ < 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }

  // Reads the screen until `text` has appeared after what was already seen, for at most
  // ten seconds however long the program pauses between writes (a loaded machine or an
  // emulator can pause for much longer than a native run).
  bool waitFor(std::string_view text) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(10);
    while (screen_.find(text, seen_) == std::string::npos) {
      const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
      if (left <= 0 || !readSome(static_cast<int>(left))) return false;
    }
    seen_ = screen_.find(text, seen_) + text.size();
    return true;
  }

  // Reads the screen until `prompt` and its line end have appeared. The input statement
  // writes the prompt's line end when it starts, so only then is the program waiting for
  // the line; keys typed earlier would be echoed before that line end, more so when the
  // program runs slowly (under an emulator).
  bool waitForPrompt(std::string_view prompt) { return waitFor(std::string(prompt) + "\r\n"); }

  void type(std::string_view keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads the screen until the program has ended, for at most ten seconds, and returns
  // its exit status (that of SIGKILL when it was still running then).
  int finish() {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(10);
    int raw = 0;
    for (;;) {
      while (readSome(50)) {
      }
      if (::waitpid(child_, &raw, WNOHANG) == child_) break;
      if (steady_clock::now() > deadline) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, &raw, 0);
        break;
      }
    }
    while (readSome(200)) {  // the last bytes the program wrote
    }
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
  }

  // Bytes in the terminal's input queue: what the shell would read next.
  int queuedInput() const {
    int count = -1;
    if (::ioctl(terminal_, FIONREAD, &count) != 0) return -1;
    return count;
  }
  // True when a reader that starts now gets nothing: the read would have to wait.
  bool nothingToRead() const {
    char byte = 0;
    return ::read(terminal_, &byte, 1) < 0 && errno == EAGAIN;
  }

  const std::string& screen() const { return screen_; }
  // The program was started.
  bool started() const { return child_ > 0; }

 private:
  bool readSome(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0) return false;
    char chunk[4096];
    const ssize_t got = ::read(master_, chunk, sizeof chunk);
    if (got <= 0) return false;  // EIO once the program has closed the terminal
    screen_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  // Waits, for at most ten seconds, until `count` bytes are in the input queue of `fd`.
  static bool queued(int fd, std::size_t count) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(10);
    for (;;) {
      int waiting = -1;
      if (::ioctl(fd, FIONREAD, &waiting) != 0) return false;
      if (waiting >= 0 && static_cast<std::size_t>(waiting) >= count) return true;
      if (steady_clock::now() > deadline) return false;
      ::poll(nullptr, 0, 5);
    }
  }

  int master_ = -1;
  int terminal_ = -1;
  pid_t child_ = -1;
  int status_ = -1;
  std::string screen_;
  std::size_t seen_ = 0;
};

constexpr std::string_view kSizePrompt = "DIGITARE LA TAGLIA DEL CAMPIONE....";

TEST(Terminal, OperatorTypesBelowEachPromptAndTheNextLineFollowsDirectly) {
  Terminal terminal;
  ASSERT_TRUE(terminal.waitForPrompt(kSizePrompt));
  terminal.type("3\n");
  ASSERT_TRUE(terminal.waitForPrompt("DELLE OSSERVAZIONI...."));
  for (const char* value : {"5\n", "5\n", "5\n"}) terminal.type(value);
  ASSERT_TRUE(terminal.waitForPrompt("TEST (0.01 OPPURE 0.05)...."));
  terminal.type("0.05\n");
  ASSERT_TRUE(terminal.waitForPrompt("                  0......PER USCIRE"));
  terminal.type("0\n");
  EXPECT_EQ(terminal.finish(), 0);

  const std::string& screen = terminal.screen();
  // The prompt's line end comes before the echo of the typed line, and the next output
  // line starts right after the echoed Enter, with no empty line between.
  EXPECT_NE(screen.find(std::string(kSizePrompt) + "\r\n3\n" + std::string(39, ' ') + "\r\n"),
            std::string::npos);
  EXPECT_NE(screen.find("DELLE OSSERVAZIONI....\r\n5\n5\n5\nCAMPIONE DI"), std::string::npos);
  EXPECT_NE(screen.find("TEST (0.01 OPPURE 0.05)....\r\n0.05\n" + std::string(27, ' ') + "\r\nNESSUNA"),
            std::string::npos);
  const std::string ending =
      "0......PER USCIRE\r\n0\n" + std::string(36, ' ') + "\r\nStop - Program terminated.\r\n\r\n";
  EXPECT_TRUE(screen.ends_with(ending)) << screen;
}

// Standard error shares the screen: a record write that fails is said below the
// cycle's last report line, once that report is whole, and before the closing
// question; the run then ends with the status of a record that lacks a cycle.
TEST(Terminal, ARecordWriteThatFailsIsSaidAfterTheCyclesReport) {
  const std::vector<std::string> record = {"--record", "/dev/full"};
  Terminal terminal(nullptr, {}, record);
  ASSERT_TRUE(terminal.waitForPrompt(kSizePrompt));
  terminal.type("6\n");
  ASSERT_TRUE(terminal.waitForPrompt("DELLE OSSERVAZIONI...."));
  for (const char* value : {"10.02\n", "10.05\n", "9.98\n", "10.01\n", "10.5\n", "9.99\n"})
    terminal.type(value);
  ASSERT_TRUE(terminal.waitForPrompt("TEST (0.01 OPPURE 0.05)...."));
  terminal.type("0.05\n");
  ASSERT_TRUE(terminal.waitForPrompt("                  0......PER USCIRE"));
  terminal.type("0\n");
  EXPECT_EQ(terminal.finish(), 3);

  const std::string& screen = terminal.screen();
  const std::size_t message = screen.find(
      "      10.010000000000000 +/-  1.224744871391592E-002\r\n"
      "testg: cannot write to the record file '/dev/full': No space left on device;"
      " the cycles from here on are not recorded\r\n");
  ASSERT_NE(message, std::string::npos) << screen;
  EXPECT_LT(message, screen.find("IL TEST E'TERMINATO.")) << screen;
  const std::size_t said = screen.find("testg:");
  EXPECT_EQ(screen.find("testg:", said + 1), std::string::npos) << "said once: " << screen;
}

TEST(Terminal, BadValueAtTheEndOfItsLineGivesTheReportWithNothingAfterIt) {
  Terminal terminal;
  ASSERT_TRUE(terminal.waitForPrompt(kSizePrompt));
  terminal.type("abc\n");
  EXPECT_EQ(terminal.finish(), 1);
  const std::string expected =
      std::string(kSizePrompt) + "\r\nabc\n\r\nrun-time error F6101: READ(CON)\r\n- invalid INTEGER\r\n";
  const std::string& screen = terminal.screen();
  EXPECT_TRUE(screen.ends_with(expected)) << screen;
}

TEST(Terminal, CtrlDOnAnEmptyLineEndsTheInputWithOneLineEndAfterTheReport) {
  Terminal terminal;
  ASSERT_TRUE(terminal.waitForPrompt(kSizePrompt));
  terminal.type("\x04");
  EXPECT_EQ(terminal.finish(), 1);
  const std::string expected = std::string(kSizePrompt) +
                               "\r\n\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n\r\n";
  const std::string& screen = terminal.screen();
  EXPECT_TRUE(screen.ends_with(expected)) << screen;
}

// A column pasted at once, or lines typed ahead, are meant for the program: whatever of
// them the run has not read when it ends is thrown away, never left for the shell.
TEST(Terminal, LinesTypedAheadDoNotOutliveTheRun) {
  struct Step {
    std::string_view prompt;
    std::string keys;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    int status;
    std::string_view report;
  };
  const std::string leftOver = "125.430\n10.00\n9.97\nls\necho pasted\n";
  const Row rows[] = {
      {"an invalid value",
       {{kSizePrompt, "8\n"}, {"DELLE OSSERVAZIONI....", "10.02\n10.05\n125.4e5x\n" + leftOver}},
       1,
       "run-time error F6103: READ(CON)\r\n- invalid REAL\r\n"},
      {"an overlong line",
       {{kSizePrompt, "1" + std::string(140, ' ') + "\n" + leftOver}},
       1,
       "run-time error F6407: READ(CON)\r\n- terminal buffer overflow\r\n"},
      {"the closing answer",
       {{kSizePrompt, "3\n"},
        {"DELLE OSSERVAZIONI....", "5\n5\n5\n"},
        {"TEST (0.01 OPPURE 0.05)....", "0.05\n"},
        {"                  0......PER USCIRE", "0\n" + leftOver}},
       0,
       "Stop - Program terminated.\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Terminal terminal;
    for (const Step& step : row.steps) {
      ASSERT_TRUE(terminal.waitForPrompt(step.prompt));
      terminal.type(step.keys);
    }
    EXPECT_EQ(terminal.finish(), row.status);
    EXPECT_NE(terminal.screen().find(row.report), std::string::npos) << terminal.screen();
    EXPECT_EQ(terminal.queuedInput(), 0);
    EXPECT_TRUE(terminal.nothingToRead());
  }
}

// Lines typed ahead of the program, as when a command and its values are pasted at once,
// wait in the terminal while the shell's line editor has it in raw mode, and the
// program's first read gets as many of them as fit in 132 bytes. Each is read in turn as
// if it had been typed at its own prompt; what is left when the run ends is thrown away,
// in the program and in the terminal. Typed in raw mode, the keys were never echoed: the
// screen holds the program's bytes alone, those it writes with the same lines from a file.
TEST(Terminal, LinesTypedAheadOfTheProgramAreReadOneByOne) {
  const std::string leftOver = "125.430\n10.00\n9.97\nls\necho pasted\n";
  struct Row {
    const char* name;
    std::string keys;
    int status;
  };
  const Row rows[] = {
      {"the closing answer", "3\n5\n5\n5\n0.05\n0\n" + leftOver, 0},
      {"an invalid value in the second cycle, beyond the first read",
       "3\n5\n5\n5\n0.05\n1\n3\n1\n2\n125.4e5x\n" + leftOver + leftOver + leftOver + leftOver, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Terminal terminal(nullptr, row.keys);
    ASSERT_TRUE(terminal.started());
    EXPECT_EQ(terminal.finish(), row.status);
    const testg::testing::ProgramResult fromFile = testg::testing::runProgram(row.keys);
    EXPECT_EQ(fromFile.status, row.status);
    EXPECT_EQ(terminal.screen(), fromFile.out + fromFile.err);
    EXPECT_EQ(terminal.queuedInput(), 0);
    EXPECT_TRUE(terminal.nothingToRead());
  }
}

// A terminal as standard input alone still delivers what the operator typed, one read
// for each line or each Ctrl-D: `2` and Ctrl-D is the size 2 on its own. Standard output
// then gets the same bytes as with input from a file, since only a shared console
// writes the pending line end when input starts.
TEST(Terminal, InputAloneFromATerminalIsReadLineByLine) {
  const std::string outputPath = testg::testing::tempPath("terminal-input-alone");
  Terminal terminal(outputPath.c_str());
  terminal.type("2\x04");
  terminal.type("3\n5\n5\n5\n0.05\n0\n");
  EXPECT_EQ(terminal.finish(), 0);
  const testg::testing::ProgramResult fromFile = testg::testing::runProgram("2\n3\n5\n5\n5\n0.05\n0\n");
  EXPECT_EQ(fromFile.status, 0);
  EXPECT_EQ(testg::testing::readFile(outputPath), fromFile.out);
  EXPECT_NE(fromFile.out.find("CAMPIONE NON SIGNIFICATIVO!"), std::string::npos);
  std::remove(outputPath.c_str());
}

TEST(Terminal, InputAloneFromATerminalStillOverflowsOnALongLine) {
  const std::string outputPath = testg::testing::tempPath("terminal-overflow");
  Terminal terminal(outputPath.c_str());
  terminal.type("1" + std::string(140, ' ') + "\n");
  EXPECT_EQ(terminal.finish(), 1);
  EXPECT_TRUE(
      terminal.screen().ends_with("\r\nrun-time error F6407: READ(CON)\r\n- terminal buffer overflow\r\n"))
      << terminal.screen();
  // The prompt's line end was left pending by the input statement and written once,
  // when the run ended.
  const std::string out = testg::testing::readFile(outputPath);
  EXPECT_TRUE(out.ends_with(std::string(kSizePrompt) + "\r\n")) << out;
  EXPECT_FALSE(out.ends_with("\r\n\r\n"));
  std::remove(outputPath.c_str());
}

}  // namespace
