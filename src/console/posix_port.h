#pragma once

#include <array>
#include <cstddef>

#include "console/port.h"

namespace testg::console {

// File descriptors 0, 1 and 2 through read(2) and write(2), with no stdio buffering, and
// the record file through open(2) and write(2) alone.
class PosixPort final : public Port {
 public:
  PosixPort();
  [[nodiscard]] bool inputIsTerminal() const override { return inputTerminal_; }
  [[nodiscard]] bool outputIsTerminal() const override { return outputTerminal_; }
  ReadResult read(std::span<char> buffer) override;
  WriteStatus write(std::string_view bytes) override;
  void writeError(std::string_view bytes) override;
  RecordOpening openRecord(const char* path) override;
  RecordWrite appendRecord(std::string_view line) override;
  Time now() override;
  std::uint32_t randomBits() override;
  void discardTypedAhead() override;
  [[noreturn]] void exit(int status) override;

 private:
  // Whether the record file, just before a write, ends in a line left unfinished.
  [[nodiscard]] bool recordEndsInFragment() const;

  // A standard stream that was closed at start: its descriptor is held by /dev/null,
  // and its reads or writes fail as they did.
  bool inputClosed_;
  bool outputClosed_;
  bool inputTerminal_;
  bool outputTerminal_;
  int recordFd_ = -1;
  const char* recordPath_ = nullptr;
  bool recordReadable_ = false;  // opened for reading too
  bool recordRegular_ = false;
  long long recordOwnEnd_ = -1;  // the file's size after this run's last line
  // Bytes that read(2) returned beyond the line feed where a read stops: a file or a
  // pipe may deliver several lines at once, but each read hands out at most one.
  std::array<char, 4096> ahead_{};
  std::size_t aheadStart_ = 0;
  std::size_t aheadEnd_ = 0;
};

}  // namespace testg::console
