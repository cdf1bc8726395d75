#pragma once

// A sample ready for the test: the observations in the order typed, the summary of the
// whole sample in slot N.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "stats/stats.h"

namespace testg::stats::testing {

struct SampleRun {
  Sample sample{};
  SummaryTable summaries{};
  TestStorage storage{};
  std::int32_t N = 0;
  SignificanceLevel level = 0.0F;

  SampleRun(const std::vector<double>& observations, SignificanceLevel chosenLevel)
      : N(static_cast<std::int32_t>(observations.size())), level(chosenLevel) {
    for (std::int32_t i = 1; i <= N; ++i) sample[i] = observations[static_cast<std::size_t>(i - 1)];
    summaries[N] = computeSummary(sample.first(N)).summary;
  }

  GrossErrorTest run() { return runGrossErrorTest(sample, N, level, summaries, storage); }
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

// The values of the flagged observations, in the order flagged.
inline std::vector<double> flaggedValues(const GrossErrorTest& test) {
  std::vector<double> values;
  for (std::int32_t i = 1; i <= test.flaggedCount; ++i) values.push_back(test.flagged[i].value);
  return values;
}

}  // namespace testg::stats::testing
