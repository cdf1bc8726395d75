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

// The observations in the order typed, 1 to N valid.
using Sample = NumberedTable<double>;

// A 32-bit IEEE single holding exactly the single nearest 0.01 or 0.05.
using SignificanceLevel = float;
inline constexpr SignificanceLevel kLevel01 = 0.01F;
inline constexpr SignificanceLevel kLevel05 = 0.05F;
// The one decision by level: level 0.01 is the level equal, as a single, to 0.01; any
// other level counts as 0.05.
inline bool isLevel01(SignificanceLevel level) { return level == kLevel01; }

// ---------------------------------------------------------------- sample statistics

struct SampleSummary {
  double M = 0.0;
  double VAR = 0.0;
  double EQM = 0.0;   // E.Q.M.
  double EQMM = 0.0;  // E.Q.M.M.
};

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
using Observations = NumberedTable<Observation>;

// The p-value of a test of size n with statistic G: how likely a sample of n normal
// errors is to show a farther extreme whose G reaches this one on its side,
// min(1, n P(T > t)) with T Student's t with n − 2 degrees of freedom and
// t = sqrt(n (n−2) G² / ((n−1)² − n G²)); 0 from G = (n−1)/sqrt(n), the largest
// possible, up. It is that probability exactly where two observations cannot both
// reach G (G² ≥ (n−1)(n−2)/(2n)), and an upper bound of it below. The double is within
// one unit in the last place of the exact value.
struct PValue {
  double value = 0.0;
  bool exact = false;  // else an upper bound
};
PValue pValue(std::int32_t n, double G);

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

  // The p-value of the candidate's G; none when the step is not tested. Computed when
  // asked (some microseconds), since the screen never shows it.
  [[nodiscard]] std::optional<PValue> p() const;
};

// Whether the whole sample's G reaches the critical value of each level: the first test
// decides at both levels at once. Both false when the whole sample is not tested.
struct LevelsReached {
  bool at05 = false;
  bool at01 = false;
};

enum class Verdict : std::uint8_t {
  noneFlagged,  // nothing flagged in the whole sample
  purged,       // the purged sample is the corrected estimate
  lost,         // fewer than kMinSize values would remain
};

// An estimate of the true value: the size of the sample it comes from, and that
// sample's summary.
struct Estimate {
  std::int32_t n = 0;
  SampleSummary summary;
};

// One run of the whole G test.
struct GrossErrorTest {
  std::int32_t N = 0;
  bool at01 = false;              // the chosen level is 0.01
  Observations typed;             // the sample in the order typed
  Observations sorted;            // the sample in descending order, equal values as typed
  NumberedTable<TestStep> steps;  // 1 to stepCount, step 1 at size N
  std::int32_t stepCount = 0;
  LevelsReached wholeReaches;
  Observations flagged;  // 1 to flaggedCount, in the order flagged
  std::int32_t flaggedCount = 0;
  Verdict verdict = Verdict::noneFlagged;
  // A store left the double range: the computing stopped there, and nothing after it
  // (the verdict included) is to be used.
  bool overflow = false;

  // The whole sample's test, the first step.
  [[nodiscard]] const TestStep& wholeSample() const { return steps[1]; }
  // The estimate of the true value: the whole sample when nothing was flagged, the
  // purged sample (the last one tested) when it was; none when the sample is lost.
  [[nodiscard]] std::optional<Estimate> estimate() const {
    if (verdict == Verdict::lost) return std::nullopt;
    const TestStep& last = steps[stepCount];
    return Estimate{last.n, last.summary};
  }
};

// The G test on the observations in the order typed (N = typed.size(), kMinSize to
// kMaxSize), whose summary is `whole`: tests the whole sample at both levels, purges at
// the chosen level, and returns the whole of it.
GrossErrorTest runGrossErrorTest(std::span<const double> typed, SignificanceLevel level,
                                 const SampleSummary& whole);

}  // namespace testg::stats
