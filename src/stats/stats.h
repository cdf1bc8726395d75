#pragma once

// Sample statistics, the critical values of the G statistic and the gross-error test.
// Everything here computes and returns values; nothing prints. A store that leaves the
// double range is a condition in the result, and the caller decides what it means.
// Tables are indexed from 1 by sample size or observation number, as the screen numbers
// them.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace testg::stats {

inline constexpr std::int32_t kMinSize = 3;
inline constexpr std::int32_t kMaxSize = 25;
// The smallest sample that a purge can still shrink: a purged sample keeps kMinSize.
inline constexpr std::int32_t kMinPurgedSize = kMinSize + 1;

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

// ---------------------------------------------------------------- conditions

// What was being computed when a store left the double range, and for which size.
enum class Stage : std::uint8_t { summary, deviation, ratio };
struct Overflow {
  Stage stage;
  std::int32_t n;  // the size of the sample under computation
};

// ---------------------------------------------------------------- sample statistics

struct SampleSummary {
  double M = 0.0;
  double VAR = 0.0;
  double EQM = 0.0;   // E.Q.M.
  double EQMM = 0.0;  // E.Q.M.M.
};
using SummaryTable = NumberedTable<SampleSummary>;

// A summary, and whether one of its stores left the double range (the summary is then
// not to be used).
struct SummaryResult {
  SampleSummary summary;
  bool overflow = false;
};

// The summary of `values` (n = values.size(), at least 2), summed in the order given.
SummaryResult computeSummary(std::span<const double> values);

// ---------------------------------------------------------------- critical values

// Critical values of G by sample size, one table per level; entries 1 and 2 are 0.
using CriticalValueTable = NumberedTable<double>;
struct CriticalValueTables {
  CriticalValueTable level05{};
  CriticalValueTable level01{};

  [[nodiscard]] constexpr const CriticalValueTable& forLevel(SignificanceLevel level) const {
    return level == kLevel01 ? level01 : level05;
  }
};

namespace detail {
// Critical values of G by sample size 3 to 25, level 0.05 beside level 0.01.
struct CriticalValueRow {
  std::int32_t n;
  double at05;
  double at01;
};
inline constexpr std::array<CriticalValueRow, kMaxSize - kMinSize + 1> kCriticalValueRows{{
    {3, 1.153, 1.154},  {4, 1.463, 1.492},  {5, 1.672, 1.749},  {6, 1.822, 1.944},  {7, 1.938, 2.097},
    {8, 2.032, 2.221},  {9, 2.109, 2.323},  {10, 2.176, 2.410}, {11, 2.234, 2.485}, {12, 2.285, 2.550},
    {13, 2.331, 2.608}, {14, 2.371, 2.659}, {15, 2.408, 2.705}, {16, 2.443, 2.747}, {17, 2.475, 2.785},
    {18, 2.504, 2.821}, {19, 2.531, 2.854}, {20, 2.557, 2.884}, {21, 2.580, 2.912}, {22, 2.603, 2.939},
    {23, 2.624, 2.963}, {24, 2.644, 2.987}, {25, 2.662, 3.009},
}};
constexpr CriticalValueTables tablesFromRows() {
  CriticalValueTables tables{};  // sizes 1 and 2 are never tested; their entries stay 0
  for (const CriticalValueRow& row : kCriticalValueRows) {
    tables.level05[row.n] = row.at05;
    tables.level01[row.n] = row.at01;
  }
  return tables;
}
}  // namespace detail

// Built at compile time; nothing writes them.
inline constexpr CriticalValueTables kCriticalValues = detail::tablesFromRows();

// ---------------------------------------------------------------- the gross-error test

// An observation of the sample and its position as typed (1 for the first typed).
struct Observation {
  std::int32_t position = 0;
  double value = 0.0;
};

// What the test at each sample size flagged at one level. Whether a size's test
// flagged its candidate is kept apart from the value, so an observation of 0.0 can be
// flagged like any other.
struct FlagTable {
  NumberedTable<bool> flagged{};
  NumberedTable<Observation> candidate{};
};
using GRatioTable = NumberedTable<double>;

// The deviations of the sorted observations X(1) ... X(N), in 2N slots: slot i while
// X(i) is the largest of the sample under test, slot N+i while it is the smallest.
struct DeviationStore {
  double& whileLargest(std::int32_t i) { return slots[i]; }
  double& whileSmallest(std::int32_t N, std::int32_t i) { return slots[N + i]; }

  NumberedTable<double, 2 * kMaxSize> slots{};
};

// The test's working storage, kept in the run's state.
struct TestStorage {
  FlagTable flags05;
  FlagTable flags01;
  GRatioTable gRatios{};
  DeviationStore deviations{};
  // The positions as typed of the sorted observations.
  NumberedTable<std::int32_t> positions{};
  std::int32_t purgeCount = 0;
  std::int32_t topRemoved = 0;
  std::int32_t bottomRemoved = 0;
};

// The first test, on the whole sample, decides at both levels at once.
struct FirstTest {
  Observation candidate;
  double G = 0.0;
  bool reaches05 = false;
  bool reaches01 = false;
};

// The test at one size at the chosen level: the whole sample, then each purged sample.
struct TestStep {
  std::int32_t n = 0;     // the size of the sample tested
  Observation removed;    // the value removed to reach this sample (position 0 at size N)
  SampleSummary summary;  // of this sample
  bool tested = false;    // false when its E.Q.M. is 0: no candidate, no G
  Observation candidate;
  double G = 0.0;
  double critical = 0.0;  // at size n, the chosen level
  bool flagged = false;
};

enum class Verdict : std::uint8_t {
  noneFlagged,  // nothing flagged in the whole sample
  purged,       // the purged sample is the corrected estimate
  lost,         // fewer than kMinSize values would remain
};

// One run of the whole G test.
struct GrossErrorTest {
  std::int32_t N = 0;
  bool at01 = false;                  // the chosen level is 0.01
  NumberedTable<Observation> sorted;  // the sample in descending order
  std::optional<FirstTest> first;     // none when the whole sample has no spread
  NumberedTable<TestStep> steps;      // 1 to stepCount, step 1 at size N
  std::int32_t stepCount = 0;
  NumberedTable<Observation> flagged;  // 1 to flaggedCount, in the order flagged
  std::int32_t flaggedCount = 0;
  Verdict verdict = Verdict::noneFlagged;
  std::optional<Overflow> overflow;  // the computing stopped there

  // The purged sample's summary, for Verdict::purged: that of the last sample tested.
  [[nodiscard]] const SampleSummary& purgedSummary() const { return steps[stepCount].summary; }
};

// The G test on X(1) ... X(N) in the order typed, whose summary is slot N of
// `summaries`: sorts X in place, tests the whole sample at both levels, purges at the
// chosen level, fills the slots of the purged sizes and the storage, and returns the
// whole of it. Every entry of `storage` that it reads it has written first.
GrossErrorTest runGrossErrorTest(Sample& X, std::int32_t N, SignificanceLevel level, SummaryTable& summaries,
                                 TestStorage& storage);

}  // namespace testg::stats
