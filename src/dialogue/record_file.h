#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/port.h"
#include "stats/stats.h"

namespace testg::dialogue {

// The record file of a run, or none; each call tells its caller what came of it, as the
// message that standard error should show, and never ends the run itself.
class RecordFile {
 public:
  // No file yet: nothing is recorded until open succeeds.
  explicit RecordFile(console::Port& port) : port_(port) {}

  // Opens the file for appending. A file that cannot be opened, that is standard
  // output's or that is a terminal is refused: the message, one line naming the file and the reason, and
  // nothing is recorded.
  [[nodiscard]] std::optional<std::string> open(const char* path);

  // Appends the line of a completed cycle in one write, below a fragment that the file
  // ends in (see Port::appendRecord). The first write that fails, or that takes only a part of the line,
  // gives the message (a line of its own on the console's standard error), and nothing more is recorded.
  [[nodiscard]] std::optional<std::string> append(std::int32_t cycle, const stats::GrossErrorTest& test);

  // A write failed: the record lacks a cycle of this run.
  [[nodiscard]] bool lost() const { return lost_; }

 private:
  console::Port& port_;
  std::string path_;
  bool writing_ = false;
  bool lost_ = false;
  std::string run_;  // the run's value, the same on each of its lines
};

}  // namespace testg::dialogue
