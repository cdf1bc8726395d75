#pragma once

// Sample statistics, the critical values of the G statistic, the gross-error test and
// its reports. Tables are indexed from 1 by sample size or observation number, as the
// screen numbers them; index 0 is unused.

#include <array>
#include <cstdint>
#include <span>

#include "console/console.h"

namespace testg::stats {

inline constexpr std::int32_t kMinSize = 3;
inline constexpr std::int32_t kMaxSize = 25;

// The observations, 1 to N valid: in the order typed, then sorted in place into
// descending order by the test.
using Sample = std::array<double, kMaxSize + 1>;

// A 32-bit IEEE single holding exactly the single nearest 0.01 or 0.05.
using SignificanceLevel = float;
inline constexpr SignificanceLevel kLevel01 = 0.01F;
inline constexpr SignificanceLevel kLevel05 = 0.05F;

struct SampleSummary {
  double M = 0.0;
  double VAR = 0.0;
  double EQM = 0.0;   // E.Q.M.
  double EQMM = 0.0;  // E.Q.M.M.
};
using SummaryTable = std::array<SampleSummary, kMaxSize + 1>;

// The summary of `values` (n = values.size(), at least 2), summed in the order given.
// A store that overflows the double range ends the run with the floating-point error
// report on `out`.
SampleSummary computeSummary(std::span<const double> values, console::ConsoleOut& out);
// The first summary report: seven lines.
void printSummaryReport(const SampleSummary& summary, console::ConsoleOut& out);

// Critical values of G by sample size, one table per level; entries 1 and 2 are 0.
using CriticalValueTable = std::array<double, kMaxSize + 1>;
struct CriticalValueTables {
  CriticalValueTable level05{};
  CriticalValueTable level01{};
};
void loadCriticalValues(CriticalValueTables& tables);
double criticalValue(const CriticalValueTables& tables, SignificanceLevel level, std::int32_t n);

// What the test at each sample size flagged at one level. Whether a size's test
// flagged its candidate is kept apart from the value, so an observation of 0.0 can be
// flagged like any other.
struct FlagTable {
  std::array<bool, kMaxSize + 1> flagged{};
  std::array<double, kMaxSize + 1> value{};
};
using GRatioTable = std::array<double, kMaxSize + 1>;
// Slot i: deviation of X(i) while it is the largest of the sample under test;
// slot N+i: while it is the smallest.
using DeviationStore = std::array<double, 2 * kMaxSize + 1>;

struct TestStorage {
  FlagTable flags05;
  FlagTable flags01;
  GRatioTable gRatios{};
  DeviationStore deviations{};
  std::int32_t purgeCount = 0;
  std::int32_t topRemoved = 0;
  std::int32_t bottomRemoved = 0;
  std::int32_t listedCount05 = 0;
  std::int32_t listedCount01 = 0;
};

// Everything the test reads and writes.
struct TestInput {
  Sample& sample;
  std::int32_t N;
  SignificanceLevel level;
  SummaryTable& summaries;
  const CriticalValueTables& criticalValues;
  TestStorage& storage;
};

// The G test on the whole sample (slot N of the summaries filled), its purge loop at
// the chosen level, the verdict and, when something was flagged, the purged-sample
// report.
void runGTest(const TestInput& input, console::ConsoleOut& out);

// Parts of runGTest, for tests.
void printVerdict(const TestInput& input, console::ConsoleOut& out);
void printPurgedReport(const TestInput& input, console::ConsoleOut& out);

}  // namespace testg::stats
