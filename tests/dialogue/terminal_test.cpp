// The program on a pseudo-terminal, typed at as a person would: each line is typed only
// once its prompt is on the screen, and the test reads what the screen gets.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "dialogue/program_run.h"

namespace {

class Terminal {
 public:
  Terminal() {
    termios settings{};
    ::cfmakeraw(&settings);
    // Canonical input with echo, as a terminal normally is; output unchanged, so the
    // screen receives exactly the program's bytes.
    settings.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
    settings.c_iflag |= ICRNL;
    settings.c_cc[VEOF] = 4;
    settings.c_cc[VMIN] = 1;
    child_ = ::forkpty(&master_, nullptr, &settings, nullptr);
    if (child_ == 0) testg::testing::execProgram();
  }
  ~Terminal() {
    if (master_ >= 0) ::close(master_);
    if (child_ > 0 && status_ < 0) ::waitpid(child_, nullptr, 0);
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

  // Reads everything until the program has ended, and returns its exit status.
  int finish() {
    while (readSome(10000)) {
    }
    int raw = 0;
    ::waitpid(child_, &raw, 0);
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
  }

  const std::string& screen() const { return screen_; }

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

  int master_ = -1;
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

}  // namespace
