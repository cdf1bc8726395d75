#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "numeric/extended.h"
#include "stats/stats.h"
#include "stats/store_point.h"

namespace testg::stats {

double deviation(double x, double M, StorePoints& stores) { return stores.store(abs(widen(x) - widen(M))); }

namespace {

// Descending order; equal values keep their order as typed (the order of exchange
// passes that never exchange equal values, reached here by insertion with fewer
// comparisons). So of equal largest values the first typed is X(1), of equal smallest
// the last typed is X(N).
void sortDescending(Observations& sorted, std::int32_t N) {
  for (std::int32_t i = 2; i <= N; ++i) {
    const Observation moving = sorted[i];
    std::int32_t j = i - 1;
    for (; j >= 1 && sorted[j].value < moving.value; --j) sorted[j + 1] = sorted[j];
    sorted[j + 1] = moving;
  }
}

// The test's working state: the sample under test, X(top) ... X(bottom) of the sorted
// sample, the stored deviations of its two ends from its mean, and the stores.
class TestRun {
 public:
  TestRun(GrossErrorTest& result, SignificanceLevel level)
      : result_(result), critical_(kCriticalValues.forLevel(level)), bottom_(result.N) {}

  // The test on the whole sample, whose summary is `whole`, at both levels. False when
  // the whole sample is not tested (no spread) or a store overflowed.
  bool testWholeSample(const SampleSummary& whole) {
    const std::int32_t N = result_.N;
    TestStep& step = newStep(N, whole, {});
    // A sample without spread has nothing to test, and E.Q.M. cannot divide.
    if (whole.EQM == 0.0) return false;
    if (!storeDeviations(whole.M) || !testExtremes(step)) return false;
    result_.wholeReaches.at01 = step.G >= kCriticalValues.level01[N];
    result_.wholeReaches.at05 = result_.wholeReaches.at01 || step.G >= kCriticalValues.level05[N];
    step.flagged = result_.at01 ? result_.wholeReaches.at01 : result_.wholeReaches.at05;
    return true;
  }

  // Removes the extreme that the last step flagged, summarises what is left and tests
  // it at the chosen level. False when nothing more is to be tested: the purged sample
  // has no spread, or a store overflowed.
  bool purgeFlagged() {
    const TestStep& last = result_.steps[result_.stepCount];
    const bool removedTop = candidateAtTop_;
    if (removedTop) {
      ++top_;
    } else {
      --bottom_;
    }
    // The purged sample in its summation order: after removing the largest, the rest
    // from the largest down; after removing the smallest, the new smallest first.
    std::array<double, kMaxSize> remaining{};
    std::size_t count = 0;
    if (!removedTop) remaining[count++] = x(bottom_);
    const std::int32_t end = removedTop ? bottom_ : bottom_ - 1;
    for (std::int32_t i = top_; i <= end; ++i) remaining[count++] = x(i);
    const SummaryResult computed = computeSummary(std::span<const double>(remaining.data(), count));
    if (computed.overflow) return overflowed();

    const SampleSummary& purged = computed.summary;
    TestStep& step = newStep(last.n - 1, purged, last.candidate);
    // Both ends get new deviations, since the mean has changed.
    if (!storeDeviations(purged.M)) return false;
    // A purged sample without spread is the final one: nothing is tested at its size.
    if (purged.EQM == 0.0) return false;
    if (!testExtremes(step)) return false;
    step.flagged = step.G >= step.critical;
    return true;
  }

 private:
  [[nodiscard]] double x(std::int32_t i) const { return result_.sorted[i].value; }

  TestStep& newStep(std::int32_t n, const SampleSummary& summary, const Observation& removed) {
    TestStep& step = result_.steps[++result_.stepCount];
    step.n = n;
    step.removed = removed;
    step.summary = summary;
    step.critical = critical_[n];
    return step;
  }

  bool storeDeviations(double M) {
    topDeviation_ = deviation(x(top_), M, stores_);
    bottomDeviation_ = deviation(x(bottom_), M, stores_);
    return !stores_.overflow() || overflowed();
  }

  // The candidate is the extreme with the larger stored deviation, the largest value on
  // a tie. G is stored before it is compared.
  bool testExtremes(TestStep& step) {
    candidateAtTop_ = bottomDeviation_ <= topDeviation_;
    const double farther = candidateAtTop_ ? topDeviation_ : bottomDeviation_;
    step.G = stores_.store(widen(farther) / widen(step.summary.EQM));
    if (stores_.overflow()) return overflowed();
    step.tested = true;
    step.candidate = result_.sorted[candidateAtTop_ ? top_ : bottom_];
    return true;
  }

  // Stops the computing at the first store beyond the double range.
  bool overflowed() {
    result_.overflow = true;
    return false;
  }

  GrossErrorTest& result_;
  const CriticalValueTable& critical_;  // the chosen level's critical values
  StorePoints stores_;
  std::int32_t top_ = 1;
  std::int32_t bottom_;
  double topDeviation_ = 0.0;
  double bottomDeviation_ = 0.0;
  bool candidateAtTop_ = false;  // which end the last test's candidate is
};

}  // namespace

GrossErrorTest runGrossErrorTest(std::span<const double> typed, SignificanceLevel level,
                                 const SampleSummary& whole) {
  GrossErrorTest result;
  const auto N = static_cast<std::int32_t>(typed.size());
  result.N = N;
  result.at01 = isLevel01(level);
  for (std::int32_t i = 1; i <= N; ++i) result.typed[i] = {i, typed[static_cast<std::size_t>(i - 1)]};
  result.sorted = result.typed;
  sortDescending(result.sorted, N);

  TestRun run(result, level);
  if (!run.testWholeSample(whole)) return result;
  // Each flagged value is removed and what is left tested again, while a purged sample
  // would keep kMinSize values.
  for (;;) {
    const TestStep& last = result.steps[result.stepCount];
    if (!last.flagged) break;
    result.flagged[++result.flaggedCount] = last.candidate;
    if (last.n < kMinPurgedSize || !run.purgeFlagged()) break;
  }
  if (result.overflow || result.flaggedCount == 0) return result;
  // Fewer than kMinSize values would remain when the smallest sample tested is flagged
  // too: with N = kMinSize its one value, otherwise every test down to size kMinSize.
  result.verdict = result.steps[result.stepCount].flagged ? Verdict::lost : Verdict::purged;
  return result;
}

}  // namespace testg::stats
