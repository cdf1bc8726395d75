#pragma once

// A sample run in memory: the summary of the whole sample in slot N, both tables of
// critical values loaded, the console writing into a MemoryPort.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_port.h"
#include "stats/stats.h"

namespace testg::stats::testing {

struct SampleRun {
  console::MemoryPort port{""};
  console::ConsoleOut out{port};
  Sample sample{};
  SummaryTable summaries{};
  CriticalValueTables criticalValues{};
  TestStorage storage{};
  std::int32_t N = 0;
  SignificanceLevel level = 0.0F;

  SampleRun(const std::vector<double>& observations, SignificanceLevel chosenLevel)
      : N(static_cast<std::int32_t>(observations.size())), level(chosenLevel) {
    for (std::int32_t i = 1; i <= N; ++i) sample[i] = observations[static_cast<std::size_t>(i - 1)];
    loadCriticalValues(criticalValues);
    summaries[N] = computeSummary(sample.first(N), out);
  }

  GTestCycle cycle() { return {sample, N, level, summaries, criticalValues, storage}; }
};

// Lines as a non-terminal console writes them: each line after the first is preceded
// by its line end, and the last line end is still pending.
inline std::string joinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += lines[i];
  }
  return joined;
}

inline std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace testg::stats::testing
