#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace testg::console {

// The platform under the console: standard input, standard output, standard error and
// the end of the process. The program runs against PosixPort; tests and the fuzzing
// harness run it in-process against MemoryPort.
class Port {
 public:
  virtual ~Port() = default;

  // Standard input is a terminal: input follows the terminal's rules, whatever standard
  // output is.
  [[nodiscard]] virtual bool inputIsTerminal() const = 0;
  // Standard output is a terminal. When both are, they share one console unit.
  [[nodiscard]] virtual bool outputIsTerminal() const = 0;

  // One read of up to buffer.size() bytes. From a terminal: what the terminal's line
  // editing delivers, one line (or what was typed before Ctrl-D), or several lines at
  // once when they were typed ahead while a shell's line editor had the terminal in raw
  // mode. From anything else: bytes up to and including a line feed, a full buffer, or
  // the end of input, however the stream is split. `count` 0 is the end of input.
  struct ReadResult {
    bool failed;
    std::size_t count;
  };
  virtual ReadResult read(std::span<char> buffer) = 0;

  // All of `bytes` to standard output in one write.
  enum class WriteStatus { ok, deviceFull, accessDenied, otherFailure };
  virtual WriteStatus write(std::string_view bytes) = 0;

  // All of `bytes` to standard error; failures are ignored.
  virtual void writeError(std::string_view bytes) = 0;

  // The record file, a file of the run's own beside the console: opened for appending
  // (created when missing, never truncated) before the dialogue starts, then appended to
  // one whole line at a time. Opening never waits: a FIFO that no program reads is a
  // failure (ENXIO), as is a file that cannot be opened. A file that is standard
  // output's own, or a terminal, is refused and left closed: the record would be
  // interleaved with the dialogue.
  enum class RecordRefusal : std::uint8_t { none, standardOutput, terminal };
  struct RecordOpening {
    int error = 0;  // the errno of the failure, or 0
    RecordRefusal refusal = RecordRefusal::none;
  };
  virtual RecordOpening openRecord(const char* path) = 0;
  // One line at the end of the record file, in one write that no signal of the write
  // interrupts (a reader gone, a file-size limit), and that other runs appending to the
  // same file do not cut into. A line feed goes before the line when the file, just
  // before the write, ends in a line left unfinished (by a failed write, a crash or
  // another program), or when its end cannot be read: a line of its own is never glued
  // to a fragment. `size` is the bytes tried, that line feed included; `error` the
  // write's errno, or `written` short of `size` when the write took only a part (no
  // second write completes it, so that no other program's line can be caught between
  // the two).
  struct RecordWrite {
    int error = 0;
    std::size_t written = 0;
    std::size_t size = 0;
  };
  virtual RecordWrite appendRecord(std::string_view line) = 0;

  // The time in UTC, for the record: seconds and nanoseconds since
  // 1970-01-01T00:00:00Z. `fixed` when the environment sets the clock
  // (SOURCE_DATE_EPOCH, whole seconds), so that runs give the same bytes every time.
  struct Time {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
    bool fixed = false;
  };
  virtual Time now() = 0;
  // 32 bits drawn afresh for each run (0 when no source of them answers), so that two
  // runs started at the same instant are told apart.
  virtual std::uint32_t randomBits() = 0;

  // Throws away what was typed at the terminal but not yet read, so that none of it
  // reaches the program that reads the terminal next (the shell).
  virtual void discardTypedAhead() = 0;

  // Ends the run with this exit status.
  [[noreturn]] virtual void exit(int status) = 0;
};

}  // namespace testg::console
