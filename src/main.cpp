// The entry point: without arguments the dialogue runs. The arguments taken are those
// that ask about the program and --record FILE; any other ends it at once, so that a
// file named on the command line is never silently ignored while the dialogue waits for
// typing.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "console/exit_status.h"
#include "dialogue/dialogue.h"
#include "dialogue/quoted_name.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: testg\n"
    "       testg < FILE\n"
    "       testg --record RECORD [< FILE]\n"
    "Checks N repeated observations of one quantity (N from 3 to 25) for gross errors\n"
    "with the G test at level 0.01 or 0.05, and gives the corrected estimate.\n"
    "The sample size and the observations are read from standard input, one value per\n"
    "line, with a decimal point: typed at the terminal, or prepared in FILE.\n"
    "A run ends when the closing question is answered with an integer other than 1,\n"
    "at the end of input (Ctrl-D) or at the first value that cannot be read; Ctrl-C\n"
    "stops it.\n"
    "Exit status: 0 after the closing question; 1 after a value that cannot be read,\n"
    "the end of input or a console failure; 132 after a floating-point overflow;\n"
    "3 after the closing question when a write to the record failed.\n"
    "Options:\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n"
    "      --record RECORD\n"
    "                 append every completed cycle to the file RECORD, one line of\n"
    "                 JSON each (format testg-record/3: the sample, the summaries,\n"
    "                 each step of the test with its p-value, the verdict and the\n"
    "                 estimate, every number also as the screen prints it); a\n"
    "                 RECORD that cannot be opened, a FIFO that nothing reads, a\n"
    "                 terminal or standard output itself ends the run at once with\n"
    "                 status 2\n"
    "The whole dialogue is described in: man testg\n";

namespace exit_status = testg::console::exit_status;

int write(std::FILE* stream, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return written && std::fflush(stream) == 0 ? exit_status::kNormal : exit_status::kStatementFailure;
}

// One line on standard error, the argument quoted so that none of its bytes acts on the
// terminal or breaks the line.
int refuse(std::string_view argument, const char* what) {
  const std::string message =
      std::string("testg: ") + what + " " + testg::dialogue::quotedName(argument) + "; see 'testg --help'\n";
  static_cast<void>(write(stderr, message));
  return exit_status::kUsageError;
}

struct Options {
  int refused = 0;         // the status of a wrong argument, or 0
  std::string_view asked;  // the first of -h, --help, --version
  // Points into argv, with no copy made; null means no record.
  const char* record = nullptr;
};

// Prints the message first, then returns options holding only the status, so whatever was read
// before is dropped.
Options refusal(std::string_view argument, const char* what) { return {refuse(argument, what), {}, nullptr}; }

Options readOptions(std::span<char*> arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "-h" || argument == "--help" || argument == "--version") {
      // The scan goes on after a question, so "--help --bogus" is still refused with status 2.
      if (options.asked.empty()) options.asked = argument;  // of several questions, the first is answered
    } else if (argument == "--record") {
      if (i + 1 == arguments.size()) return refusal(argument, "missing file name after");
      if (options.record != nullptr) return refusal(argument, "repeated argument");
      // Takes the next argument whatever it looks like: "--record --help" names a file "--help"
      // and asks nothing.
      options.record = arguments[++i];
    } else {
      return refusal(argument, "unknown argument");
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  // Skips the program name; argc may be 0, and subspan(1) of an empty span would be undefined.
  const Options options = readOptions(arguments.subspan(arguments.empty() ? 0 : 1));
  if (options.refused != 0) return options.refused;
  if (options.asked == "--version") return write(stdout, "testg " TESTG_VERSION "\n");
  // Only -h and --help get this far, and a record named beside them is left untouched.
  if (!options.asked.empty()) return write(stdout, kUsage);
  // No status is taken from this call: if it returns, main ends with 0.
  testg::dialogue::runDialogue(options.record);
}
