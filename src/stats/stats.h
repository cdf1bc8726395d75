#pragma once

// Sample statistics, the critical values of the G statistic, the gross-error test and
// its reports. Tables are indexed from 1 by sample size or observation number, as the
// screen numbers them.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/console.h"

namespace testg::stats {

inline constexpr std::int32_t kMinSize = 3;
inline constexpr std::int32_t kMaxSize = 25;

// A table of Count entries numbered 1 to Count, by sample size or observation number.
// Debug builds check every index.
template <typename T, std::int32_t Count = kMaxSize>
class NumberedTable {
 public:
  constexpr T& operator[](std::int32_t i) { return entries_[slot(i)]; }
  constexpr const T& operator[](std::int32_t i) const { return entries_[slot(i)]; }
  // Entries 1 to n, in order.
  [[nodiscard]] constexpr std::span<const T> first(std::int32_t n) const {
    assert(0 <= n && n <= Count);
    return std::span<const T>(entries_).first(static_cast<std::size_t>(n));
  }
  constexpr void fill(const T& value) { entries_.fill(value); }

 private:
  static constexpr std::size_t slot(std::int32_t i) {
    assert(1 <= i && i <= Count);
    return static_cast<std::size_t>(i - 1);
  }
  std::array<T, Count> entries_{};
};

// The observations, 1 to N valid: in the order typed, then sorted in place into
// descending order by the test.
using Sample = NumberedTable<double>;

// A 32-bit IEEE single holding exactly the single nearest 0.01 or 0.05.
using SignificanceLevel = float;
inline constexpr SignificanceLevel kLevel01 = 0.01F;
inline constexpr SignificanceLevel kLevel05 = 0.05F;
// The one decision by level: level 0.01 is the level equal, as a single, to 0.01; any
// other level counts as 0.05.
inline bool isLevel01(SignificanceLevel level) { return level == kLevel01; }

struct SampleSummary {
  double M = 0.0;
  double VAR = 0.0;
  double EQM = 0.0;   // E.Q.M.
  double EQMM = 0.0;  // E.Q.M.M.
};
using SummaryTable = NumberedTable<SampleSummary>;

// The summary of `values` (n = values.size(), at least 2), summed in the order given.
// A store that overflows the double range ends the run with the floating-point error
// report on `out`.
SampleSummary computeSummary(std::span<const double> values, console::ConsoleOut& out);
// The first summary report: seven lines.
void printSummaryReport(const SampleSummary& summary, console::ConsoleOut& out);

// Critical values of G by sample size, one table per level; entries 1 and 2 are 0.
using CriticalValueTable = NumberedTable<double>;
struct CriticalValueTables {
  CriticalValueTable level05{};
  CriticalValueTable level01{};

  [[nodiscard]] const CriticalValueTable& forLevel(SignificanceLevel level) const {
    return isLevel01(level) ? level01 : level05;
  }
};
void loadCriticalValues(CriticalValueTables& tables);
double criticalValue(const CriticalValueTables& tables, SignificanceLevel level, std::int32_t n);

// What the test at each sample size flagged at one level. Whether a size's test
// flagged its candidate is kept apart from the value, so an observation of 0.0 can be
// flagged like any other.
struct FlagTable {
  NumberedTable<bool> flagged{};
  NumberedTable<double> value{};
};
using GRatioTable = NumberedTable<double>;

// The deviations of the sorted observations X(1) ... X(N), in 2N slots: slot i while
// X(i) is the largest of the sample under test, slot N+i while it is the smallest.
struct DeviationStore {
  double& whileLargest(std::int32_t i) { return slots[i]; }
  double& whileSmallest(std::int32_t N, std::int32_t i) { return slots[N + i]; }

  NumberedTable<double, 2 * kMaxSize> slots{};
};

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

// The G test's view of one cycle: the parts of the run's state that it reads and
// writes, with the chosen level resolved once into everything that depends on it.
class GTestCycle {
 public:
  GTestCycle(Sample& sample, std::int32_t N, SignificanceLevel level, SummaryTable& summaries,
             const CriticalValueTables& criticalValues, TestStorage& storage)
      : X(sample),
        N(N),
        summaries(summaries),
        criticalValues(criticalValues),
        storage(storage),
        at01(isLevel01(level)),
        flags(at01 ? storage.flags01 : storage.flags05),
        critical(criticalValues.forLevel(level)),
        listedCount(at01 ? storage.listedCount01 : storage.listedCount05) {}

  // The sample under test is X(largest()) ... X(smallest()) of the sorted sample.
  [[nodiscard]] std::int32_t largest() const { return storage.topRemoved + 1; }
  [[nodiscard]] std::int32_t smallest() const { return N - storage.bottomRemoved; }
  // Its two ends in the deviation store.
  double& topDeviation() { return storage.deviations.whileLargest(largest()); }
  double& bottomDeviation() { return storage.deviations.whileSmallest(N, smallest()); }

  Sample& X;
  const std::int32_t N;
  SummaryTable& summaries;
  const CriticalValueTables& criticalValues;  // both levels, for the first test
  TestStorage& storage;

  // The chosen level.
  const bool at01;                     // which column of the verdict's texts
  FlagTable& flags;                    // its flag table
  const CriticalValueTable& critical;  // its critical values
  std::int32_t& listedCount;           // its listed count
};

// The G test on the whole sample (slot N of the summaries filled), its purge loop at
// the chosen level, the verdict and, when something was flagged, the purged-sample
// report.
void runGTest(GTestCycle& cycle, console::ConsoleOut& out);

// Parts of runGTest, for tests.
void printVerdict(GTestCycle& cycle, console::ConsoleOut& out);
void printPurgedReport(const GTestCycle& cycle, console::ConsoleOut& out);

}  // namespace testg::stats
