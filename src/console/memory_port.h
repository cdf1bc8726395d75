#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/port.h"

namespace testg::console {

// A run in memory: standard input is a byte string, standard output and standard
// error are collected, and the end of a run throws RunEnded to whoever started it.
// Used by the tests and the fuzzing harness.
class MemoryPort final : public Port {
 public:
  struct RunEnded {
    int status;
  };

  // With `terminal` set, standard input and standard output are one terminal. Every
  // read delivers one line (up to and including its line feed, at most the buffer's
  // size), as a terminal in canonical mode does and as a file does through PosixPort.
  explicit MemoryPort(std::string_view input, bool terminal = false)
      : MemoryPort(input, terminal, terminal) {}
  MemoryPort(std::string_view input, bool inputTerminal, bool outputTerminal);

  [[nodiscard]] bool inputIsTerminal() const override { return inputTerminal_; }
  [[nodiscard]] bool outputIsTerminal() const override { return outputTerminal_; }
  ReadResult read(std::span<char> buffer) override;
  WriteStatus write(std::string_view bytes) override;
  void writeError(std::string_view bytes) override;
  // All of the input not yet read counts as typed ahead.
  void discardTypedAhead() override { position_ = input_.size(); }
  [[noreturn]] void exit(int status) override;

  // Makes every later write to standard output fail with this status.
  void failWrites(WriteStatus status) { writeFailure_ = status; }
  // Makes every later read fail.
  void failReads() { readsFail_ = true; }

  [[nodiscard]] const std::string& out() const { return out_; }
  [[nodiscard]] const std::string& err() const { return err_; }
  [[nodiscard]] std::size_t writeCount() const { return writeCount_; }
  // The input that no read has taken (nor a discard thrown away).
  [[nodiscard]] std::string_view unread() const { return std::string_view(input_).substr(position_); }

 private:
  std::string input_;
  std::size_t position_ = 0;
  bool inputTerminal_;
  bool outputTerminal_;
  bool readsFail_ = false;
  WriteStatus writeFailure_ = WriteStatus::ok;
  std::string out_;
  std::string err_;
  std::size_t writeCount_ = 0;
};

}  // namespace testg::console
