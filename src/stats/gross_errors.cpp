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

// One run of the test: the parts of the run's state that it reads and writes, with the
// chosen level resolved once into everything that depends on it, and the result it
// fills.
class TestRun {
 public:
  TestRun(Sample& X, std::int32_t N, SignificanceLevel level, SummaryTable& summaries, TestStorage& storage,
          GrossErrorTest& result)
      : X(X),
        N(N),
        summaries(summaries),
        storage(storage),
        result(result),
        flags(isLevel01(level) ? storage.flags01 : storage.flags05),
        critical(kCriticalValues.forLevel(level)) {}

  // The sample under test is X(largestIndex()) ... X(smallestIndex()) of the sorted
  // sample.
  [[nodiscard]] std::int32_t largestIndex() const { return storage.topRemoved + 1; }
  [[nodiscard]] std::int32_t smallestIndex() const { return N - storage.bottomRemoved; }
  // Its two ends in the deviation store.
  double& topDeviation() { return storage.deviations.whileLargest(largestIndex()); }
  double& bottomDeviation() { return storage.deviations.whileSmallest(N, smallestIndex()); }

  [[nodiscard]] Observation observation(std::int32_t i) const { return {storage.positions[i], X[i]}; }

  // Stops the computing at the first store beyond the double range.
  bool overflowed(Stage stage, std::int32_t n) {
    if (!stores.overflow()) return false;
    result.overflow = Overflow{stage, n};
    return true;
  }

  Sample& X;
  const std::int32_t N;
  SummaryTable& summaries;
  TestStorage& storage;
  GrossErrorTest& result;
  FlagTable& flags;                    // the chosen level's flag table
  const CriticalValueTable& critical;  // and its critical values
  StorePoints stores;
};

void setFlag(FlagTable& flags, std::int32_t n, bool flagged, Observation candidate) {
  flags.flagged[n] = flagged;
  flags.candidate[n] = flagged ? candidate : Observation{};
}

// The test at size n on the sample under test: the candidate is the extreme with the
// larger stored deviation, the largest value on a tie. G is stored before it is
// compared.
struct Candidate {
  Observation observation;
  double G;
};
Candidate testExtremes(TestRun& run, std::int32_t n, double EQM) {
  const double top = run.topDeviation();
  const double bottom = run.bottomDeviation();
  const bool takeTop = bottom <= top;
  const double G = run.stores.store(widen(takeTop ? top : bottom) / widen(EQM));
  run.storage.gRatios[n] = G;
  return {run.observation(takeTop ? run.largestIndex() : run.smallestIndex()), G};
}

// Descending order; equal values keep their order (the order of exchange passes that
// never exchange equal values, reached here by insertion with fewer comparisons). The
// positions as typed move with their values.
void sortDescending(Sample& X, NumberedTable<std::int32_t>& positions, std::int32_t N) {
  for (std::int32_t i = 1; i <= N; ++i) positions[i] = i;
  for (std::int32_t i = 2; i <= N; ++i) {
    const double value = X[i];
    const std::int32_t position = positions[i];
    std::int32_t j = i - 1;
    for (; j >= 1 && X[j] < value; --j) {
      X[j + 1] = X[j];
      positions[j + 1] = positions[j];
    }
    X[j + 1] = value;
    positions[j + 1] = position;
  }
}

TestStep& newStep(GrossErrorTest& result, std::int32_t n, const SampleSummary& summary, double critical) {
  TestStep& step = result.steps[++result.stepCount];
  step.n = n;
  step.summary = summary;
  step.critical = critical;
  return step;
}

void recordTest(TestStep& step, const Candidate& candidate, bool flagged) {
  step.tested = true;
  step.candidate = candidate.observation;
  step.G = candidate.G;
  step.flagged = flagged;
}

// The purge at the chosen level: remove the flagged extreme, summarise what is left,
// test again, down to a sample of kMinSize values.
void purge(TestRun& run) {
  TestStorage& s = run.storage;
  const Sample& X = run.X;
  const std::int32_t N = run.N;
  s.purgeCount = 0;
  s.topRemoved = 0;
  s.bottomRemoved = 0;
  std::array<double, kMaxSize> remaining{};
  for (;;) {
    const std::int32_t n = N - s.purgeCount;
    if (!run.flags.flagged[n]) return;
    // The same comparison of the same stored deviations that chose the flagged value.
    const bool removeTop = run.bottomDeviation() <= run.topDeviation();
    const Observation removed = run.observation(removeTop ? run.largestIndex() : run.smallestIndex());
    // The ends of the purged sample.
    const std::int32_t top = removeTop ? run.largestIndex() + 1 : run.largestIndex();
    const std::int32_t bottom = removeTop ? run.smallestIndex() : run.smallestIndex() - 1;

    // The purged sample in its summation order: after removing the largest, the rest
    // from the largest down; after removing the smallest, the new smallest first.
    std::size_t count = 0;
    if (removeTop) {
      for (std::int32_t i = top; i <= bottom; ++i) remaining[count++] = X[i];
    } else {
      remaining[count++] = X[bottom];
      for (std::int32_t i = top; i <= bottom - 1; ++i) remaining[count++] = X[i];
    }
    const SummaryResult computed = computeSummary(std::span<const double>(remaining.data(), count));
    if (computed.overflow) {
      run.result.overflow = Overflow{Stage::summary, n - 1};
      return;
    }
    const SampleSummary& purged = run.summaries[n - 1] = computed.summary;
    TestStep& step = newStep(run.result, n - 1, purged, run.critical[n - 1]);
    step.removed = removed;

    // Both ends get new deviations, since the mean has changed; the new end first.
    DeviationStore& d = s.deviations;
    if (removeTop) {
      d.whileLargest(top) = deviation(X[top], purged.M, run.stores);
      d.whileSmallest(N, bottom) = deviation(X[bottom], purged.M, run.stores);
    } else {
      d.whileSmallest(N, bottom) = deviation(X[bottom], purged.M, run.stores);
      d.whileLargest(top) = deviation(X[top], purged.M, run.stores);
    }
    if (run.overflowed(Stage::deviation, n - 1)) return;
    // A purged sample without spread is the final one: nothing is tested at its size.
    if (purged.EQM == 0.0) return;

    // The purged sample is now the one under test: its ends are read through the
    // counters, so they move before its test.
    s.purgeCount += 1;
    if (removeTop) {
      s.topRemoved += 1;
    } else {
      s.bottomRemoved += 1;
    }
    const Candidate candidate = testExtremes(run, n - 1, purged.EQM);
    if (run.overflowed(Stage::ratio, n - 1)) return;
    const bool flagged = candidate.G >= run.critical[n - 1];
    setFlag(run.flags, n - 1, flagged, candidate.observation);
    recordTest(step, candidate, flagged);
    if (N - s.purgeCount < kMinPurgedSize) return;
  }
}

// The verdict from the chosen level's flag table: the values flagged, from the whole
// sample down, and what is left of the sample.
void concludeVerdict(TestRun& run) {
  GrossErrorTest& result = run.result;
  const std::int32_t N = run.N;
  if (!run.flags.flagged[N]) {
    result.verdict = Verdict::noneFlagged;
    return;
  }
  for (std::int32_t n = N; n >= 1; --n) {
    if (run.flags.flagged[n]) result.flagged[++result.flaggedCount] = run.flags.candidate[n];
  }
  // Fewer than kMinSize values would remain: with N = kMinSize one flagged value,
  // otherwise every test down to size kMinSize flagged.
  const bool lost = N < kMinPurgedSize || N - result.flaggedCount < kMinSize;
  result.verdict = lost ? Verdict::lost : Verdict::purged;
}

}  // namespace

GrossErrorTest runGrossErrorTest(Sample& X, std::int32_t N, SignificanceLevel level, SummaryTable& summaries,
                                 TestStorage& storage) {
  GrossErrorTest result;
  result.N = N;
  result.at01 = isLevel01(level);
  TestRun run(X, N, level, summaries, storage, result);
  for (std::int32_t n = 1; n <= N; ++n) {
    setFlag(storage.flags05, n, false, {});
    setFlag(storage.flags01, n, false, {});
  }
  const SampleSummary& whole = summaries[N];
  TestStep& firstStep = newStep(result, N, whole, run.critical[N]);
  sortDescending(X, storage.positions, N);
  for (std::int32_t i = 1; i <= N; ++i) result.sorted[i] = run.observation(i);

  // A sample without spread has nothing to test, and E.Q.M. cannot divide.
  if (whole.EQM != 0.0) {
    // The first test reads the two ends of the whole sample.
    storage.topRemoved = 0;
    storage.bottomRemoved = 0;
    run.topDeviation() = deviation(X[1], whole.M, run.stores);
    run.bottomDeviation() = deviation(X[N], whole.M, run.stores);
    if (run.overflowed(Stage::deviation, N)) return result;

    // The first test decides at both levels at once.
    const Candidate candidate = testExtremes(run, N, whole.EQM);
    if (run.overflowed(Stage::ratio, N)) return result;
    const bool flagged01 = candidate.G >= kCriticalValues.level01[N];
    const bool flagged05 = flagged01 || candidate.G >= kCriticalValues.level05[N];
    setFlag(storage.flags01, N, flagged01, candidate.observation);
    setFlag(storage.flags05, N, flagged05, candidate.observation);
    result.first = FirstTest{candidate.observation, candidate.G, flagged05, flagged01};
    recordTest(firstStep, candidate, result.at01 ? flagged01 : flagged05);

    if (N >= kMinPurgedSize) purge(run);
    if (result.overflow) return result;
  }
  concludeVerdict(run);
  return result;
}

}  // namespace testg::stats
