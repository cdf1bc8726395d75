#include "dialogue/record_file.h"

#include <cstring>

#include "dialogue/quoted_name.h"
#include "dialogue/record_layout.h"
#include "dialogue/record_time.h"

namespace testg::dialogue {

namespace {

constexpr std::string_view kNotRecorded = "; the cycles from here on are not recorded";

// "testg: cannot WHAT the record file 'FILE': REASON", every message about the file;
// the file's name quoted so that the message is one line of text.
std::string recordFailure(std::string_view what, std::string_view path, std::string_view reason) {
  std::string message = "testg: cannot ";
  message += what;
  message += " the record file ";
  message += quotedName(path);
  message += ": ";
  message += reason;
  return message;
}

// The run is one thread, so the library's one buffer for the text is safe to use.
std::string_view errorText(int error) {
  return std::strerror(error);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace

std::optional<std::string> RecordFile::open(const char* path) {
  const console::Port::RecordOpening opening = port_.openRecord(path);
  if (opening.error != 0) return recordFailure("open", path, errorText(opening.error)) + "\n";
  switch (opening.refusal) {
    case console::Port::RecordRefusal::standardOutput:
      return recordFailure("open", path, "it is standard output") + "\n";
    case console::Port::RecordRefusal::terminal:
      return recordFailure("open", path, "it is a terminal") + "\n";
    case console::Port::RecordRefusal::none:
      break;
  }
  path_ = path;
  writing_ = true;
  const console::Port::Time start = port_.now();
  run_ = runValue(start, start.fixed ? 0 : port_.randomBits());
  return std::nullopt;
}

std::optional<std::string> RecordFile::append(std::int32_t cycle, const stats::GrossErrorTest& test) {
  if (!writing_) return std::nullopt;
  const std::string line = recordLine({run_, port_.now()}, cycle, test);
  const console::Port::RecordWrite write = port_.appendRecord(line);
  if (write.error == 0 && write.written == write.size) return std::nullopt;
  writing_ = false;
  lost_ = true;
  // On the console's standard error, as its own reports are: a line of its own.
  std::string reason;
  if (write.error != 0) {
    reason = errorText(write.error);
  } else {
    // A part of the line is in the file, a fragment that no reader takes for a cycle.
    reason =
        "only " + std::to_string(write.written) + " of " + std::to_string(write.size) + " bytes were written";
  }
  return "\r\n" + recordFailure("write to", path_, reason) + std::string(kNotRecorded) + "\r\n";
}

}  // namespace testg::dialogue
