/*
 * Starts the built program in a forked child and gathers its output and status, in two ways. The
 * one-shot functions feed a prepared input, let the child write into temporary files, wait for it
 * and read the files back. Started keeps pipes to a live child, so a test can type, close the
 * output or watch side effects between steps, and finish then collects the rest. Both ways change
 * the environment and end in execProgram inside the child, so the test's own environment, limits
 * and descriptors 0 to 2 stay as they were.
 */
#include "program/program_run.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "program/build_paths.h"

namespace testg::testing {
namespace {

// Limits of one run, so that a program that hangs or writes without end fails its test
// instead of holding up the suite or filling the disk. Every session here takes well
// under a second natively and a few seconds under an emulator, and writes some kilobytes.
constexpr auto kRunTimeLimit = std::chrono::seconds(60);
// 16 << 20 is 16,777,216 bytes.
constexpr rlim_t kOutputLimitBytes = rlim_t{16} << 20;

// Makes the environment of a child as runProgramWith says: "NAME=VALUE" sets, "NAME"
// removes.
void changeEnvironment(std::span<const std::string> environment) {
  for (const std::string& setting : environment) {
    // The first equals sign splits the setting: "A=B=C" sets A to "B=C", and "A=" sets A to an
    // empty value, which is not the same as removing it.
    const std::size_t equals = setting.find('=');
    if (equals == std::string::npos) {
      ::unsetenv(setting.c_str());
    } else {
      ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
  }
}

}  // namespace

// A file that cannot be opened reads as empty text without failing the test, unlike in golden.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> wholeLines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  // For "a\nb\n" the finds at 1 and 3 give "a" and "b" and leave start at 4, the size of the text.
  // Empty text gives no lines and passes the check below.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    result.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line feed";
  return result;
}

std::string tempPath(const char* tag) {
  std::string path = std::string(::testing::TempDir()) + "testg-" + tag + "-XXXXXX";
  // mkstemp writes the chosen name over the six X's in place, so it needs the string's own
  // writable buffer.
  const int fd = ::mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  return path;
}

void execProgram(std::span<const std::string> arguments) {
  const char* program = std::getenv("TESTG_PROGRAM");
  if (program == nullptr || *program == '\0') program = kProgramPath;
  std::vector<std::string> words;
  if (const char* runner = std::getenv("TESTG_RUNNER")) {
    std::istringstream text(runner);
    // Splits on white space alone, so quotes in TESTG_RUNNER do not group words. A value of blanks
    // leaves no words and counts as no runner.
    for (std::string word; text >> word;) words.push_back(word);
  }
  const bool runnerGiven = !words.empty();
  words.emplace_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  // Taken only once words is complete: the pointers refer into its strings, and a later insertion
  // could move them.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Without a runner the program is executed by its path as given; a runner's first word is looked
  // up in PATH.
  if (!runnerGiven) {
    ::execv(program, argv.data());
    ::_exit(127);
  }
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

std::string golden(const std::string& name, const char* suffix) {
  std::ifstream in(std::string(kSessionsFolder) + "/" + name + suffix, std::ios::binary);
  EXPECT_TRUE(in.good()) << name << suffix;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string crlf(std::string_view text) {
  std::string result;
  // Each line feed gains a carriage return whatever stands before it, so text that already has
  // "\r\n" would come out with "\r\r\n".
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

namespace {

ProgramResult run(std::span<const std::string> arguments, std::string_view input, InputMode inputMode,
                  OutputMode outputMode, std::span<const std::string> environment = {}) {
  const std::string inPath = tempPath("in");
  const std::string outPath = tempPath("out");
  const std::string errPath = tempPath("err");
  {
    // The block closes the file, and so flushes it, before the fork; the child then finds the
    // whole input.
    std::ofstream file(inPath, std::ios::binary);
    file.write(input.data(), static_cast<std::streamsize>(input.size()));
  }

  int feed[2] = {-1, -1};
  if (inputMode == InputMode::pipeByteByByte && ::pipe(feed) != 0) throw std::runtime_error("pipe failed");

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // A write beyond the limit to a file ends the program with SIGXFSZ.
    const rlimit outputLimit{kOutputLimitBytes, kOutputLimitBytes};
    ::setrlimit(RLIMIT_FSIZE, &outputLimit);
    // Outputs first, so that closing standard input leaves descriptor 0 free.
    switch (outputMode) {
      case OutputMode::file:
        ::dup2(::open(outPath.c_str(), O_WRONLY | O_TRUNC), 1);
        break;
      case OutputMode::deviceFull:
        ::dup2(::open("/dev/full", O_WRONLY), 1);
        break;
      case OutputMode::readOnly:
        ::dup2(::open(outPath.c_str(), O_RDONLY), 1);
        break;
    }
    ::dup2(::open(errPath.c_str(), O_WRONLY | O_TRUNC), 2);
    switch (inputMode) {
      case InputMode::file:
        ::dup2(::open(inPath.c_str(), O_RDONLY), 0);
        break;
      case InputMode::pipeByteByByte:
        ::dup2(feed[0], 0);
        ::close(feed[0]);
        ::close(feed[1]);
        break;
      case InputMode::closed:
        ::close(0);
        break;
    }
    // Must come before execProgram, which reads TESTG_PROGRAM and TESTG_RUNNER from the
    // environment changed here.
    changeEnvironment(environment);
    execProgram(arguments);
  }

  if (inputMode == InputMode::pipeByteByByte) {
    ::close(feed[0]);
    // One byte per write, with a pause now and then, so that the program's reads see
    // the stream in pieces.
    ::signal(SIGPIPE, SIG_IGN);
    for (std::size_t i = 0; i < input.size(); ++i) {
      // With SIGPIPE ignored, a program that has stopped reading makes the write fail, and feeding
      // ends quietly.
      if (::write(feed[1], input.data() + i, 1) != 1) break;
      if (i % 7 == 0) ::usleep(200);
    }
    ::close(feed[1]);
  }

  int raw = 0;
  const auto deadline = std::chrono::steady_clock::now() + kRunTimeLimit;
  for (;;) {
    // WNOHANG returns 0 while the child runs, so the loop can look at the deadline between its
    // pauses of 2 ms.
    const pid_t done = ::waitpid(child, &raw, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
      }
      ADD_FAILURE() << "the program ran for more than " << kRunTimeLimit.count() << " seconds and was killed";
      break;
    }
    ::usleep(2000);
  }
  ProgramResult result;
  // An exit with 2 gives 2; an end by SIGPIPE, signal 13, gives 141.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  if (WIFSIGNALED(raw) && WTERMSIG(raw) == SIGXFSZ) {
    ADD_FAILURE() << "the program wrote more than " << kOutputLimitBytes
                  << " bytes to a file and was stopped";
  }
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return result;
}

}  // namespace

ProgramResult runProgram(std::string_view input, InputMode inputMode, OutputMode outputMode) {
  return run({}, input, inputMode, outputMode);
}

ProgramResult runProgramWith(std::span<const std::string> arguments, std::string_view input,
                             OutputMode outputMode, std::span<const std::string> environment) {
  return run(arguments, input, InputMode::file, outputMode, environment);
}

namespace {

void drain(const pollfd& polled, int& fd, std::string& into) {
  // Hang-up counts as readable too: bytes may still be waiting in the pipe, and only a read that
  // returns 0 shows its end.
  if (fd < 0 || (polled.revents & (POLLIN | POLLHUP)) == 0) return;
  std::array<char, 4096> chunk{};
  const ssize_t got = ::read(fd, chunk.data(), chunk.size());
  if (got > 0) {
    into.append(chunk.data(), static_cast<std::size_t>(got));
  } else {
    ::close(fd);
    // Changes the caller's descriptor, a member of Started; finish loops until both of its
    // descriptors are negative.
    fd = -1;
  }
}

}  // namespace

Started::Started(std::span<const std::string> arguments, const StartSetup& setup) {
  std::array<int, 2> input{};
  std::array<int, 2> output{};
  std::array<int, 2> error{};
  if (::pipe(input.data()) != 0 || ::pipe(output.data()) != 0 || ::pipe(error.data()) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(input[0], 0);
    ::dup2(output[1], 1);
    ::dup2(error[1], 2);
    // The child must drop its copy of the input pipe's write end, or its standard input would
    // never reach its end.
    for (const int fd : {input[0], input[1], output[0], output[1], error[0], error[1]}) ::close(fd);
    // Replacing descriptor 1 drops the child's last writer on the output pipe, so finish sees that
    // pipe end at once and returns an empty out.
    if (!setup.outputFile.empty()) {
      const int file = ::open(setup.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(file, 1);
      ::close(file);
    }
    for (int fd = 0; fd < 3; ++fd) {
      if (setup.closed.at(static_cast<std::size_t>(fd))) ::close(fd);
    }
    // Nothing of the test's own beyond the three: the descriptors the program has are
    // those it opens.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    // The signal mask survives exec, so one set in the test process would otherwise reach the
    // program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    changeEnvironment(setup.environment);
    if (setup.unprivileged && ::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // The group goes first, because after setuid the process no longer has the right to change
      // it.
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
    }
    const rlimit files{setup.fileLimit, setup.fileLimit};
    ::setrlimit(RLIMIT_FSIZE, &files);
    const rlimit descriptors{setup.descriptorLimit, setup.descriptorLimit};
    // At the default the inherited descriptor limit stays in force.
    if (setup.descriptorLimit != RLIM_INFINITY) ::setrlimit(RLIMIT_NOFILE, &descriptors);
    execProgram(arguments);
  }
  ::close(input[0]);
  ::close(output[1]);
  ::close(error[1]);
  // The child's ends are closed first: a write end kept here would stop output and error from ever
  // reaching their end.
  input_ = input[1];
  output_ = output[0];
  error_ = error[0];
  if (setup.outputGone) closeOutput();
  // The program may end before it has read its input.
  ::signal(SIGPIPE, SIG_IGN);
}

Started::~Started() {
  for (const int fd : {input_, output_, error_}) {
    if (fd >= 0) ::close(fd);
  }
  // Reached without finish, for instance after a failed ASSERT: the child is killed and reaped.
  // After finish the pid may belong to another process, hence ended_.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Started::closeOutput() {
  ::close(output_);
  // A negative descriptor is skipped by poll, drain and the destructor.
  output_ = -1;
}

bool Started::type(std::string_view text) const {
  // Far less than a pipe holds: the write never waits for the program.
  return text.empty() || ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

ProgramResult Started::finish(std::string_view rest) {
  // The result is dropped because a program may rightly end before reading its input; its status
  // and output tell the test what happened.
  static_cast<void>(type(rest));
  ::close(input_);
  input_ = -1;
  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + kRunTimeLimit;
  while (output_ >= 0 || error_ >= 0) {
    // Built anew on each pass, since drain may have closed a descriptor and set it to -1.
    std::array<pollfd, 2> fds{{{output_, POLLIN, 0}, {error_, POLLIN, 0}}};
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the program ran for more than a minute";
      break;
    }
    // Waits at most 100 ms, so a silent program still meets the deadline check; an interrupted
    // poll is simply repeated.
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    drain(fds[0], output_, result.out);
    drain(fds[1], error_, result.err);
  }
  int raw = 0;
  if (std::chrono::steady_clock::now() > deadline) ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  ended_ = true;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return result;
}

}  // namespace testg::testing
