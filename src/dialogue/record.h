#pragma once

// The cycle record: with `--record FILE`, every completed cycle is appended to FILE as
// one line of JSON (JSON Lines), format "testg-record/2". Every number is given twice:
// as the shortest JSON real that reads back to the same double, and as the screen
// prints it. Each line names its run and the time its cycle completed.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/port.h"
#include "stats/stats.h"

namespace testg::dialogue {

// A finite double as the record writes it: the shortest text that reads back to the same
// double and has a fraction or an exponent ("5.0", "-0.0", "1e+19", "0.04061666666666665").
std::string realText(double value);

// A time in UTC as ISO 8601 text: "2026-12-25T11:10:11Z", or with nine digits of the
// second's fraction before the Z.
std::string utcText(const console::Port::Time& time, bool withNanoseconds);

// The value that names a run in each of its lines: its start time to the nanosecond
// and eight hexadecimal digits of `bits`, "2026-12-25T11:10:11.123456789Z-0f3a9c2e".
std::string runValue(const console::Port::Time& start, std::uint32_t bits);

// The run a line belongs to and the time its cycle completed.
struct RecordStamp {
  std::string_view run;
  console::Port::Time completed;
};

// The line of one completed cycle, its line feed included.
std::string recordLine(const RecordStamp& stamp, std::int32_t cycle, const stats::GrossErrorTest& test);

// The record file of a run, or none.
class RecordFile {
 public:
  // Without a path nothing is recorded. A file that cannot be opened for appending, or
  // that is standard output's, ends the run before the dialogue starts: one line on
  // standard error naming the file and the reason, exit status 2.
  RecordFile(console::Port& port, const char* path);

  // Appends the line of a completed cycle in one write, below a fragment that the file
  // ended in. The first write that fails, or that takes only a part of the line, is
  // reported on standard error, and nothing more is recorded; the dialogue goes on as
  // it is.
  void append(std::int32_t cycle, const stats::GrossErrorTest& test);

  // A write failed: the record lacks a cycle of this run.
  [[nodiscard]] bool lost() const { return lost_; }

 private:
  console::Port& port_;
  const char* path_;
  bool writing_;
  bool lost_ = false;
  bool fragmentBefore_ = false;  // the file ends in a line left unfinished
  std::string run_;              // the run's value, the same on each of its lines
};

}  // namespace testg::dialogue
