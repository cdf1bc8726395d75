#pragma once

// What the statistics' tests and the reports' tests share.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "stats/stats.h"

namespace testg::stats::testing {

// The G test on the observations in the order typed, with their summary, as a cycle
// runs it.
inline GrossErrorTest testSample(const std::vector<double>& observations, SignificanceLevel level) {
  return runGrossErrorTest(observations, level, computeSummary(observations).summary);
}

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
