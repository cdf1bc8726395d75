#pragma once

#include "console/port.h"

namespace testg::console {

// File descriptors 0, 1 and 2 through read(2) and write(2), with no stdio buffering.
class PosixPort final : public Port {
 public:
  PosixPort();
  bool isTerminal() const override { return terminal_; }
  ReadResult read(std::span<char> buffer) override;
  WriteStatus write(std::string_view bytes) override;
  void writeError(std::string_view bytes) override;
  [[noreturn]] void exit(int status) override;

 private:
  bool terminal_;
};

}  // namespace testg::console
