#pragma once

// Runs the built program as a separate process and collects what it writes.

#include <span>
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

// The whole content of a file, byte for byte.
std::string readFile(const std::string& path);

// A file of the golden session NAME: its ".in", ".out", ".err" or ".status".
std::string golden(const std::string& name, const char* suffix);

// The text with every "\n" turned into the console's line end "\r\n".
std::string crlf(std::string_view text);

}  // namespace testg::testing
