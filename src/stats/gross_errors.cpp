#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "numeric/extended.h"
#include "stats/stats.h"
#include "stats/store_point.h"

namespace testg::stats {

using console::ConsoleOut;
using console::OutputItem;

double deviation(double x, double M, ConsoleOut& out) { return store(abs(widen(x) - widen(M)), out); }

namespace {

void setFlag(FlagTable& flags, std::int32_t n, bool flagged, double candidate) {
  flags.flagged[n] = flagged;
  flags.value[n] = flagged ? candidate : 0.0;
}

// The test at size n on the sample under test: the candidate is the extreme with the
// larger stored deviation, the largest value on a tie. G is stored before it is
// compared.
struct Candidate {
  double value;
  double G;
};
Candidate testExtremes(GTestCycle& cycle, std::int32_t n, double EQM, ConsoleOut& out) {
  const double top = cycle.topDeviation();
  const double bottom = cycle.bottomDeviation();
  const bool takeTop = bottom <= top;
  const double G = store(widen(takeTop ? top : bottom) / widen(EQM), out);
  cycle.storage.gRatios[n] = G;
  return {cycle.X[takeTop ? cycle.largest() : cycle.smallest()], G};
}

// Descending order; equal values keep their order (the order of exchange passes that
// never exchange equal values, reached here by insertion with fewer comparisons).
void sortDescending(Sample& X, std::int32_t N) {
  for (std::int32_t i = 2; i <= N; ++i) {
    const double value = X[i];
    std::int32_t j = i - 1;
    for (; j >= 1 && X[j] < value; --j) X[j + 1] = X[j];
    X[j + 1] = value;
  }
}

// The purge at the chosen level: remove the flagged extreme, summarise what is left,
// test again, down to a sample of 3 values.
void purge(GTestCycle& cycle, ConsoleOut& out) {
  TestStorage& s = cycle.storage;
  const Sample& X = cycle.X;
  const std::int32_t N = cycle.N;
  s.purgeCount = 0;
  s.topRemoved = 0;
  s.bottomRemoved = 0;
  std::array<double, kMaxSize> remaining{};
  for (;;) {
    const std::int32_t n = N - s.purgeCount;
    if (!cycle.flags.flagged[n]) return;
    // The same comparison of the same stored deviations that chose the flagged value.
    const bool removeTop = cycle.bottomDeviation() <= cycle.topDeviation();
    // The ends of the purged sample.
    const std::int32_t top = removeTop ? cycle.largest() + 1 : cycle.largest();
    const std::int32_t bottom = removeTop ? cycle.smallest() : cycle.smallest() - 1;

    // The purged sample in its summation order: after removing the largest, the rest
    // from the largest down; after removing the smallest, the new smallest first.
    std::size_t count = 0;
    if (removeTop) {
      for (std::int32_t i = top; i <= bottom; ++i) remaining[count++] = X[i];
    } else {
      remaining[count++] = X[bottom];
      for (std::int32_t i = top; i <= bottom - 1; ++i) remaining[count++] = X[i];
    }
    const SampleSummary& purged = cycle.summaries[n - 1] =
        computeSummary(std::span<const double>(remaining.data(), count), out);

    // Both ends get new deviations, since the mean has changed; the new end first.
    DeviationStore& d = s.deviations;
    if (removeTop) {
      d.whileLargest(top) = deviation(X[top], purged.M, out);
      d.whileSmallest(N, bottom) = deviation(X[bottom], purged.M, out);
    } else {
      d.whileSmallest(N, bottom) = deviation(X[bottom], purged.M, out);
      d.whileLargest(top) = deviation(X[top], purged.M, out);
    }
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
    const Candidate candidate = testExtremes(cycle, n - 1, purged.EQM, out);
    setFlag(cycle.flags, n - 1, candidate.G >= cycle.critical[n - 1], candidate.value);
    if (N - s.purgeCount <= 3) return;
  }
}

// The lines of one block, level 0.05 beside level 0.01, as the screen shows them.
struct LevelLine {
  OutputItem at05;
  OutputItem at01;
};

void writeLines(std::span<const LevelLine> lines, const GTestCycle& cycle, ConsoleOut& out) {
  for (const LevelLine& line : lines) out.writeRecord({cycle.at01 ? line.at01 : line.at05});
}

}  // namespace

void runGTest(GTestCycle& cycle, ConsoleOut& out) {
  TestStorage& s = cycle.storage;
  const std::int32_t N = cycle.N;
  for (std::int32_t n = 1; n <= N; ++n) {
    setFlag(s.flags05, n, false, 0.0);
    setFlag(s.flags01, n, false, 0.0);
  }
  const SampleSummary& whole = cycle.summaries[N];
  // A sample without spread has nothing to test, and E.Q.M. cannot divide.
  if (whole.EQM != 0.0) {
    sortDescending(cycle.X, N);
    // The first test reads the two ends of the whole sample.
    s.topRemoved = 0;
    s.bottomRemoved = 0;
    cycle.topDeviation() = deviation(cycle.X[1], whole.M, out);
    cycle.bottomDeviation() = deviation(cycle.X[N], whole.M, out);

    // The first test decides at both levels at once.
    const Candidate candidate = testExtremes(cycle, N, whole.EQM, out);
    const bool flagged01 = candidate.G >= cycle.criticalValues.level01[N];
    const bool flagged05 = flagged01 || candidate.G >= cycle.criticalValues.level05[N];
    setFlag(s.flags01, N, flagged01, candidate.value);
    setFlag(s.flags05, N, flagged05, candidate.value);

    if (N >= 4) purge(cycle, out);
  }
  printVerdict(cycle, out);
  if (cycle.flags.flagged[N]) printPurgedReport(cycle, out);
}

void printVerdict(GTestCycle& cycle, ConsoleOut& out) {
  static const LevelLine kNoObservation[] = {
      {OutputItem::blanks(27), OutputItem::blanks(29)},
      {"NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE", "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE"},
      {"GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI", "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI"},
      {"SIGNIFICATIVITA'DEL TEST G=0.05", "SIGNIFICATIVITA'DEL TEST G=0.01"},
  };
  static const LevelLine kWarning[] = {
      {OutputItem::blanks(13), OutputItem::blanks(13)},
      {"ATTENZIONE!!!", "ATTENZIONE!!!"},
  };
  // "SEGURNTE" at level 0.01 is the system's own text, as the screen has always shown
  // it: not a typing slip to be corrected.
  static const LevelLine kOneFlagged[] = {
      {"LA SEGUENTE OSSERVAZIONE E' AFFETTA DA ERRORE", "LA SEGURNTE OSSERVAZIONE E' AFFETTA DA ERRORE"},
      {"GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL", "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL"},
      {"TEST G=0.05", "TEST G=0.01"},
  };
  static const LevelLine kSeveralFlagged[] = {
      {"LE SEGUENTI OSSERVAZIONI SONO AFFETTE", "LE SEGUENTI OSSERVAZIONI SONO AFFETTE"},
      {"DA ERRORE GROSSOLANO AL LIVELLO", "DA ERRORE GROSSOLANO AL LIVELLO"},
      {"DI SIGNIFICATIVITA'DEL TEST G=0.05", "DI SIGNIFICATIVITA'DEL TEST G=0.01"},
  };

  const std::int32_t N = cycle.N;
  const FlagTable& F = cycle.flags;
  if (!F.flagged[N]) {
    writeLines(kNoObservation, cycle, out);
    return;
  }
  writeLines(kWarning, cycle, out);
  // With N = 3 there is no test at size 2, so one value is flagged at most.
  writeLines(F.flagged[N - 1] ? std::span<const LevelLine>(kSeveralFlagged)
                              : std::span<const LevelLine>(kOneFlagged),
             cycle, out);

  // The list runs from the smallest sample tested to the whole sample: the value
  // flagged last comes first. The count of listed values is kept in the level's
  // listedCount, where the purged-sample report that follows reads it: the report
  // learns how many values were removed from the verdict, not from the flag table.
  cycle.listedCount = 0;
  for (std::int32_t n = 1; n <= N; ++n) {
    if (!F.flagged[n]) continue;
    out.writeRecord({F.value[n]});
    cycle.listedCount += 1;
  }
}

void printPurgedReport(const GTestCycle& cycle, ConsoleOut& out) {
  static const LevelLine kOneLost[] = {
      {OutputItem::blanks(18), OutputItem::blanks(37)},
      {"IL CAMPIONE EPURATO DEL SUDDETTO ERRORE", "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE"},
      {"PERDEREBBE DI SIGNIFICATIVITA'.", "PERDEREBBE DI SIGNIFICATIVITA'."},
  };
  static const LevelLine kSeveralLost[] = {
      {OutputItem::blanks(16), OutputItem::blanks(17)},
      {"IL CAMPIONE EPURATO DEI SUDDETTI ERRORI", "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI"},
      {"PERDEREBBE DI SIGNIFICATIVITA'.", "PERDEREBBE DI SIGNIFICATIVITA'."},
  };

  const std::int32_t N = cycle.N;
  // The number of values removed, as the verdict just listed them (printVerdict).
  const std::int32_t k = cycle.listedCount;
  // Fewer than 3 values would remain: with N = 3 one flagged value, otherwise every
  // test down to size 3 flagged.
  if (N < 4) {
    writeLines(kOneLost, cycle, out);
    return;
  }
  if (N - k < 3) {
    writeLines(kSeveralLost, cycle, out);
    return;
  }

  // The corrected estimate, the same at both levels.
  const SampleSummary& purged = cycle.summaries[N - k];
  out.writeRecord({k == 1 ? OutputItem("IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:")
                          : OutputItem("IL CAMPIONE EPURATO DEI SUDDETTI ERRORI HA:")});
  out.writeRecord({"       MEDIA...........M = ", purged.M});
  out.writeRecord({"    VARIANZA.........VAR = ", purged.VAR});
  out.writeRecord({"                   E.Q.M.= ", purged.EQM});
  out.writeRecord({"  E.Q.M. DELLA MEDIA.....= ", purged.EQMM});
  out.writeRecord({"STIMA CORRETTA DELLA MISURA TEORICA VERA:"});
  out.writeRecord({purged.M, " +/-", purged.EQMM});
}

}  // namespace testg::stats
