#pragma once

// The cycle record's layout: with `--record FILE`, every completed cycle is appended to
// FILE as one line of JSON (JSON Lines), format "testg-record/3". Every number is given
// twice: as the shortest JSON real that reads back to the same double, and as the
// screen prints it. Each line names its run and the time its cycle completed.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/port.h"
#include "stats/stats.h"

namespace testg::dialogue {

// The run a line belongs to and the time its cycle completed.
struct RecordStamp {
  std::string_view run;
  console::Port::Time completed;
};

// The line of one completed cycle, its line feed included.
std::string recordLine(const RecordStamp& stamp, std::int32_t cycle, const stats::GrossErrorTest& test);

}  // namespace testg::dialogue
