// The entry point: without arguments the dialogue runs. The only arguments taken are
// those that ask about the program; any other ends it at once, so that a file named on
// the command line is never silently ignored while the dialogue waits for typing.

#include <cstdio>
#include <span>
#include <string_view>

#include "dialogue/dialogue.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: testg\n"
    "       testg < FILE\n"
    "Checks N repeated observations of one quantity (N from 3 to 25) for gross errors\n"
    "with the G test at level 0.01 or 0.05, and gives the corrected estimate.\n"
    "The sample size and the observations are read from standard input, one value per\n"
    "line, with a decimal point: typed at the terminal, or prepared in FILE.\n"
    "A run ends when the closing question is answered with an integer other than 1,\n"
    "at the end of input (Ctrl-D) or at the first value that cannot be read; Ctrl-C\n"
    "stops it.\n"
    "Exit status: 0 after the closing question; 1 after a value that cannot be read,\n"
    "the end of input or a console failure; 132 after a floating-point overflow.\n"
    "Options:\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n"
    "The whole dialogue is described in: man testg\n";

constexpr int kUsageError = 2;

int write(std::FILE* stream, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return written && std::fflush(stream) == 0 ? 0 : 1;
}

// The status of a run that asked about the program, or of a wrong argument.
int answerArguments(std::span<char*> arguments) {
  std::string_view asked;
  for (const std::string_view argument : arguments) {
    if (argument != "-h" && argument != "--help" && argument != "--version") {
      static_cast<void>(std::fprintf(stderr, "testg: unknown argument '%.*s'; see 'testg --help'\n",
                                     static_cast<int>(argument.size()), argument.data()));
      return kUsageError;
    }
    if (asked.empty()) asked = argument;  // of several questions, the first is answered
  }
  if (asked == "--version") return write(stdout, "testg " TESTG_VERSION "\n");
  return write(stdout, kUsage);
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  if (arguments.size() > 1) return answerArguments(arguments.subspan(1));
  testg::dialogue::runDialogue();
}
