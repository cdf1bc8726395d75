// Runs a session in-process against a port that records every call the program makes
// on it, writes the recording for floor, and prints how the writes fall: how many per
// cycle, and whether each one carries exactly one line of the screen.
//
//   record_session SESSION RECORDING

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/memory_port.h"
#include "dialogue/dialogue.h"
#include "recording.h"

namespace {

using testg::bench::EventNumber;
using testg::bench::EventTag;
using testg::console::ForwardingPort;
using testg::console::MemoryPort;

// A MemoryPort run that also keeps the calls, in order, as recording events.
class RecordingPort final : public ForwardingPort {
 public:
  explicit RecordingPort(std::string_view input) : ForwardingPort(input) {}

  ReadResult read(std::span<char> buffer) override {
    event(EventTag::read, buffer.size());
    return ForwardingPort::read(buffer);
  }
  WriteStatus write(std::string_view bytes) override {
    event(EventTag::write, bytes.size());
    recording_.append(bytes);
    writes_.emplace_back(bytes);
    return ForwardingPort::write(bytes);
  }
  void writeError(std::string_view bytes) override {
    event(EventTag::writeError, bytes.size());
    recording_.append(bytes);
    ForwardingPort::writeError(bytes);
  }
  [[noreturn]] void exit(int status) override {
    event(EventTag::exit, static_cast<std::size_t>(status));
    ForwardingPort::exit(status);
  }

  const std::string& recording() const { return recording_; }
  const std::vector<std::string>& writes() const { return writes_; }

 private:
  void event(EventTag tag, std::size_t number) {
    recording_.push_back(static_cast<char>(tag));
    const auto value = static_cast<EventNumber>(number);
    recording_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }

  std::string recording_;
  std::vector<std::string> writes_;
};

constexpr std::string_view kLineEnd = "\r\n";

// The line a write carries: what follows the pending line end it starts with, if any.
std::string_view lineOf(std::string_view bytes) {
  if (bytes.starts_with(kLineEnd)) bytes.remove_prefix(kLineEnd.size());
  return bytes;
}

// A write of one output statement: at most a leading line end, then one line of text.
bool isOneLine(std::string_view bytes) {
  const std::string_view line = lineOf(bytes);
  return !line.empty() && line.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: record_session SESSION RECORDING\n", stderr);
    return 2;
  }
  std::ifstream sessionFile(argv[1], std::ios::binary);
  const std::string session((std::istreambuf_iterator<char>(sessionFile)), std::istreambuf_iterator<char>());

  RecordingPort port(session);
  int status = -1;
  try {
    testg::dialogue::runDialogue(port);
  } catch (const MemoryPort::RunEnded& ended) {
    status = ended.status;
  }

  std::ofstream recordingFile(argv[2], std::ios::binary);
  recordingFile.write(port.recording().data(), static_cast<std::streamsize>(port.recording().size()));
  if (!recordingFile) {
    std::fprintf(stderr, "record_session: cannot write %s\n", argv[2]);
    return 1;
  }

  // A cycle starts with the first banner line: the first write of the run, or the one
  // after the 36 blanks that close the answer to the closing question.
  const std::string bannerFirst(56, ' ');
  const std::string closing(36, ' ');
  std::vector<std::size_t> perCycle;  // output-statement writes of each cycle
  std::size_t statements = 0;
  std::size_t notOneLine = 0;
  std::size_t lineEnds = 0;
  std::size_t closingMessages = 0;
  const auto& writes = port.writes();
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const std::string_view bytes = writes[i];
    if (isOneLine(bytes)) {
      const bool startsCycle = lineOf(bytes) == bannerFirst && (i == 0 || lineOf(writes[i - 1]) == closing);
      if (startsCycle) perCycle.push_back(0);
      if (!perCycle.empty()) ++perCycle.back();
      ++statements;
    } else if (bytes == kLineEnd) {
      ++lineEnds;
    } else if (bytes.find_first_of("\r\n") != bytes.size() - 2 || !bytes.ends_with(kLineEnd)) {
      ++notOneLine;  // a statement split over writes or several lines in one write
    } else {
      ++closingMessages;  // the closing message, written with its own line end
    }
  }

  std::size_t screenLines = 0;
  for (std::size_t at = port.memory().out().find(kLineEnd); at != std::string::npos;
       at = port.memory().out().find(kLineEnd, at + kLineEnd.size())) {
    ++screenLines;
  }

  const auto [fewest, most] = std::minmax_element(perCycle.begin(), perCycle.end());
  std::printf("exit status %d, cycles %zu\n", status, perCycle.size());
  std::printf(
      "port writes %zu: output statements %zu, lone line ends %zu, closing message %zu, "
      "malformed %zu\n",
      writes.size(), statements, lineEnds, closingMessages, notOneLine);
  std::printf("line ends on standard output %zu (statements + closing message + last line end)\n",
              screenLines);
  if (!perCycle.empty()) {
    std::printf("writes per cycle: min %zu, mean %.2f, max %zu\n", *fewest,
                static_cast<double>(statements) / static_cast<double>(perCycle.size()), *most);
  }
  const bool oneWritePerStatement = notOneLine == 0 && screenLines == statements + closingMessages + 1;
  std::printf("one write per output statement: %s\n", oneWritePerStatement ? "yes" : "NO");
  return oneWritePerStatement && status == 0 ? 0 : 1;
}
