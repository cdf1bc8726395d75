/*
 * Plays the console's port against strings: reads advance one position through the input, output
 * and record appends collect in members, and preset failures are checked before any bytes move.
 */
#include "console/memory_port.h"

#include <algorithm>

namespace testg::console {

MemoryPort::MemoryPort(std::string_view input, MemoryPortOptions options)
    : input_(input), options_(options) {}

Port::ReadResult MemoryPort::read(std::span<char> buffer) {
  if (readsFail_) return {true, 0};
  // Both a terminal line and a gathered read stop after a line feed or a full buffer;
  // lines typed ahead at a terminal only at a full buffer.
  const bool wholeBuffer = options_.inputTerminal && options_.typedAhead;
  std::size_t count = 0;
  while (count < buffer.size() && position_ < input_.size()) {
    const char c = input_[position_++];
    buffer[count++] = c;
    if (c == '\n' && !wholeBuffer) break;
  }
  // A count of 0 without failure means the input is used up or the buffer has no room.
  return {false, count};
}

Port::WriteStatus MemoryPort::write(std::string_view bytes) {
  // Counted before the failure check, so failed writes are included.
  ++writeCount_;
  if (writeFailure_ != WriteStatus::ok) return writeFailure_;
  out_.append(bytes);
  return WriteStatus::ok;
}

Port::RecordOpening MemoryPort::openRecord(const char* path) {
  // An errno takes precedence over a refusal, and the path is kept only on success.
  if (recordOpenError_ != 0) return {recordOpenError_};
  if (recordRefusal_ != RecordRefusal::none) return {0, recordRefusal_};
  recordPath_ = path;
  return {};
}

Port::RecordWrite MemoryPort::appendRecord(std::string_view line) {
  ++recordAppendCount_;
  std::string bytes;
  // With "ab" in the record, appending "cd\n" offers "\ncd\n"; a limit of 2 stores "\nc" and
  // returns {0, 2, 4}.
  if (!record_.empty() && record_.back() != '\n') bytes += '\n';
  bytes += line;
  if (recordAppendError_ != 0) return {recordAppendError_, 0, bytes.size()};
  const std::string_view taken = std::string_view(bytes).substr(0, recordAppendLimit_);
  record_.append(taken);
  return {0, taken.size(), bytes.size()};
}

void MemoryPort::writeError(std::string_view bytes) { err_.append(bytes); }

// The exception must unwind to its catcher: a noexcept function in between would terminate the
// process.
void MemoryPort::exit(int status) { throw RunEnded{status}; }

}  // namespace testg::console
