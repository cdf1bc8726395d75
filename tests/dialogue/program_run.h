#pragma once

// Runs the built program as a separate process and collects what it writes.

#include <string>
#include <string_view>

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

// The text with every "\n" turned into the console's line end "\r\n".
std::string crlf(std::string_view text);

}  // namespace testg::testing
