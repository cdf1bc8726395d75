#pragma once

// The cycle record: with `--record FILE`, every completed cycle is appended to FILE as
// one line of JSON (JSON Lines), format "testg-record/1". Every number is given twice:
// as the shortest decimal that reads back to the same double, and as the screen prints
// it.

#include <cstdint>
#include <string>

#include "console/port.h"
#include "stats/stats.h"

namespace testg::dialogue {

// The line of one completed cycle, its line feed included.
std::string recordLine(std::int32_t cycle, const stats::GrossErrorTest& test);

// The record file of a run, or none.
class RecordFile {
 public:
  // Without a path nothing is recorded. A file that cannot be opened for appending ends
  // the run before the dialogue starts: one line on standard error naming the file and
  // the reason, exit status 2.
  RecordFile(console::Port& port, const char* path);

  // Appends the line of a completed cycle in one write. The first write that fails is
  // reported on standard error, and nothing more is recorded; the dialogue goes on as
  // it is.
  void append(std::int32_t cycle, const stats::GrossErrorTest& test);

 private:
  console::Port& port_;
  const char* path_;
  bool writing_;
};

}  // namespace testg::dialogue
