#pragma once

// Runs the built program as a separate process and collects what it writes.

#include <sys/resource.h>
#include <sys/types.h>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testg::testing {

struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

// How standard input and standard output are connected.
enum class InputMode { file, pipeByteByByte, closed };
enum class OutputMode { file, deviceFull, readOnly };

ProgramResult runProgram(std::string_view input, InputMode inputMode = InputMode::file,
                         OutputMode outputMode = OutputMode::file);
// The program with these command-line arguments, standard input from a file, and its
// environment changed by `environment`: "NAME=VALUE" sets NAME, "NAME" removes it.
ProgramResult runProgramWith(std::span<const std::string> arguments, std::string_view input = "",
                             OutputMode outputMode = OutputMode::file,
                             std::span<const std::string> environment = {});

// Replaces the calling process (a child forked by a test) with the built program. When
// TESTG_RUNNER is set, its blank-separated words are executed with the program as their
// last argument, so that a program built for another machine runs under an emulator,
// e.g. TESTG_RUNNER="qemu-aarch64 -L /usr/aarch64-linux-gnu". TESTG_PROGRAM, when set,
// names the program in place of the one built with the tests, e.g. a testg.wasm with
// TESTG_RUNNER="node web/testg-node.mjs". `arguments` follow the program. Exits with 127
// when the exec fails.
[[noreturn]] void execProgram(std::span<const std::string> arguments = {});

// A new empty file of its own in the test's temporary folder, so that test programs
// running at once never share one; the caller removes it.
std::string tempPath(const char* tag);

// The lines of a text that ends with a line feed, without their line feeds; a text
// that does not end with one fails the test.
std::vector<std::string> wholeLines(const std::string& text);

// The whole content of a file, byte for byte.
std::string readFile(const std::string& path);

// A file of the golden session NAME: its ".in", ".out", ".err" or ".status".
std::string golden(const std::string& name, const char* suffix);

// The text with every "\n" turned into the console's line end "\r\n".
std::string crlf(std::string_view text);

// How a program that a test starts and talks to is set up.
struct StartSetup {
  rlim_t fileLimit = RLIM_INFINITY;        // on the size of a file it writes (ulimit -f)
  rlim_t descriptorLimit = RLIM_INFINITY;  // on its open descriptors (ulimit -n)
  // Standard output is a pipe whose reader has already gone.
  bool outputGone = false;
  // Standard input, output and error closed (<&- >&- 2>&-) in place of the test's pipes.
  std::array<bool, 3> closed{};
  // The environment changed as for runProgramWith.
  std::span<const std::string> environment{};
  // Standard output written to this file (created or emptied) in place of a pipe.
  std::string outputFile{};
  // Run by the unprivileged user nobody when the tests run as root, so that a file's
  // permissions apply.
  bool unprivileged = false;
};

// The program started with `arguments`, its standard input, output and error pipes of
// the test, SIGPIPE and SIGXFSZ at their defaults whatever the test process does with
// them. The test types its input and then collects what the program wrote.
class Started {
 public:
  explicit Started(std::span<const std::string> arguments, const StartSetup& setup = {});
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  Started(Started&&) = delete;
  Started& operator=(Started&&) = delete;
  ~Started();

  // Standard output's reader goes away: the program's next write to it meets a closed
  // pipe.
  void closeOutput();
  // False when the program has ended (and closed its input) before the text.
  [[nodiscard]] bool type(std::string_view text) const;
  // Closes standard input after `rest` and collects standard output and error until
  // the program has ended (for at most a minute), and its exit status. A program that
  // ends before it reads its input (at a closed standard output) leaves `rest` untyped.
  ProgramResult finish(std::string_view rest = {});

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
  bool ended_ = false;
};

}  // namespace testg::testing
