#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/port.h"

namespace testg::console {

// How the standard streams of a run in memory are connected.
struct MemoryPortOptions {
  // Standard input is a terminal: the console reads it by the terminal's rules.
  bool inputTerminal = false;
  // Standard output is a terminal; with inputTerminal the two are one shared console.
  bool outputTerminal = false;
  // With inputTerminal: every read returns as much of the input as the buffer holds,
  // several lines at once, as a terminal does with lines typed ahead while a shell's line
  // editor had it in raw mode. Otherwise every read delivers one line.
  bool typedAhead = false;
};

// A run in memory: standard input is a byte string, standard output and standard
// error are collected, and the end of a run throws RunEnded to whoever started it.
// Used by the tests and the fuzzing harness.
class MemoryPort final : public Port {
 public:
  struct RunEnded {
    int status;
  };

  // A read delivers one line (up to and including its line feed, at most the buffer's
  // size), as a terminal in canonical mode does and as a file does through PosixPort;
  // or, from a terminal with typedAhead, as much as the buffer holds.
  explicit MemoryPort(std::string_view input, MemoryPortOptions options = {});

  [[nodiscard]] bool inputIsTerminal() const override { return options_.inputTerminal; }
  [[nodiscard]] bool outputIsTerminal() const override { return options_.outputTerminal; }
  ReadResult read(std::span<char> buffer) override;
  WriteStatus write(std::string_view bytes) override;
  void writeError(std::string_view bytes) override;
  // The record file is a string, empty at the start unless given; openRecord accepts
  // any path unless told to fail. An append puts a line feed before its line when the
  // string ends in a fragment.
  RecordOpening openRecord(const char* path) override;
  RecordWrite appendRecord(std::string_view line) override;
  // The clock stands where setTime puts it, fixed at 1970-01-01T00:00:00Z until then.
  Time now() override { return time_; }
  std::uint32_t randomBits() override { return randomBits_; }
  // All of the input not yet read counts as typed ahead.
  void discardTypedAhead() override { position_ = input_.size(); }
  [[noreturn]] void exit(int status) override;

  // Makes every later write to standard output fail with this status.
  void failWrites(WriteStatus status) { writeFailure_ = status; }
  // Makes every later read fail.
  void failReads() { readsFail_ = true; }

  // Makes openRecord, or every later appendRecord, fail with this errno.
  void failRecordOpen(int error) { recordOpenError_ = error; }
  void failRecordAppends(int error) { recordAppendError_ = error; }
  // Makes openRecord refuse the file: standard output's own, or a terminal.
  void refuseRecord(RecordRefusal refusal) { recordRefusal_ = refusal; }
  // What the record file holds before the run.
  void setRecord(std::string_view bytes) { record_ = bytes; }
  // Makes every later appendRecord write at most this many bytes.
  void shortenRecordAppends(std::size_t limit) { recordAppendLimit_ = limit; }

  void setTime(Time time) { time_ = time; }
  void setRandomBits(std::uint32_t bits) { randomBits_ = bits; }

  [[nodiscard]] const std::string& out() const { return out_; }
  [[nodiscard]] const std::string& err() const { return err_; }
  [[nodiscard]] std::size_t writeCount() const { return writeCount_; }
  // What the record file holds, the path it was opened with, and the appends tried.
  [[nodiscard]] const std::string& record() const { return record_; }
  [[nodiscard]] const std::string& recordPath() const { return recordPath_; }
  [[nodiscard]] std::size_t recordAppendCount() const { return recordAppendCount_; }
  // The input that no read has taken (nor a discard thrown away).
  [[nodiscard]] std::string_view unread() const { return std::string_view(input_).substr(position_); }

 private:
  std::string input_;
  std::size_t position_ = 0;
  MemoryPortOptions options_;
  bool readsFail_ = false;
  WriteStatus writeFailure_ = WriteStatus::ok;
  std::string out_;
  std::string err_;
  std::size_t writeCount_ = 0;
  int recordOpenError_ = 0;
  int recordAppendError_ = 0;
  RecordRefusal recordRefusal_ = RecordRefusal::none;
  std::size_t recordAppendLimit_ = static_cast<std::size_t>(-1);
  std::string recordPath_;
  std::string record_;
  std::size_t recordAppendCount_ = 0;
  Time time_{0, 0, true};
  std::uint32_t randomBits_ = 0;
};

// A port that hands every call to a MemoryPort of its own: a harness that watches or
// changes some calls derives from it and overrides those alone.
class ForwardingPort : public Port {
 public:
  explicit ForwardingPort(std::string_view input, MemoryPortOptions options = {}) : memory_(input, options) {}

  [[nodiscard]] bool inputIsTerminal() const override { return memory_.inputIsTerminal(); }
  [[nodiscard]] bool outputIsTerminal() const override { return memory_.outputIsTerminal(); }
  ReadResult read(std::span<char> buffer) override { return memory_.read(buffer); }
  WriteStatus write(std::string_view bytes) override { return memory_.write(bytes); }
  void writeError(std::string_view bytes) override { memory_.writeError(bytes); }
  RecordOpening openRecord(const char* path) override { return memory_.openRecord(path); }
  RecordWrite appendRecord(std::string_view line) override { return memory_.appendRecord(line); }
  Time now() override { return memory_.now(); }
  std::uint32_t randomBits() override { return memory_.randomBits(); }
  void discardTypedAhead() override { memory_.discardTypedAhead(); }
  [[noreturn]] void exit(int status) override { memory_.exit(status); }

  [[nodiscard]] const MemoryPort& memory() const { return memory_; }
  [[nodiscard]] MemoryPort& memory() { return memory_; }

 private:
  MemoryPort memory_;
};

}  // namespace testg::console
