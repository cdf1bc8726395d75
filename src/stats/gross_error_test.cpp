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

double deviation(double x, double M, ConsoleOut& out) { return store(abs(ext(x) - ext(M)), out); }

namespace {

std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

bool isLevel01(SignificanceLevel level) { return level == kLevel01; }

FlagTable& chosenFlags(const TestInput& input) {
  return isLevel01(input.level) ? input.storage.flags01 : input.storage.flags05;
}

void setFlag(FlagTable& flags, std::int32_t n, bool flagged, double candidate) {
  flags.flagged[at(n)] = flagged;
  flags.value[at(n)] = flagged ? candidate : 0.0;
}

// The test at one size: the candidate is the extreme with the larger stored deviation,
// the largest value on a tie. G is stored before it is compared.
struct Candidate {
  double value;
  double G;
};
Candidate testExtremes(const TestInput& input, std::int32_t n, double EQM, ConsoleOut& out) {
  const TestStorage& s = input.storage;
  const std::int32_t N = input.N;
  const std::int32_t t = s.topRemoved;
  const std::int32_t b = s.bottomRemoved;
  const double top = s.deviations[at(t + 1)];
  const double bottom = s.deviations[at(2 * N - b)];
  const bool takeTop = bottom <= top;
  const double G = store(ext(takeTop ? top : bottom) / ext(EQM), out);
  input.storage.gRatios[at(n)] = G;
  return {takeTop ? input.sample[at(t + 1)] : input.sample[at(N - b)], G};
}

// Descending order; equal values keep their order (the order of exchange passes that
// never exchange equal values, reached here by insertion with fewer comparisons).
void sortDescending(Sample& X, std::int32_t N) {
  for (std::int32_t i = 2; i <= N; ++i) {
    const double value = X[at(i)];
    std::int32_t j = i - 1;
    for (; j >= 1 && X[at(j)] < value; --j) X[at(j + 1)] = X[at(j)];
    X[at(j + 1)] = value;
  }
}

// The purge at the chosen level: remove the flagged extreme, summarise what is left,
// test again, down to a sample of 3 values.
void purge(const TestInput& input, ConsoleOut& out) {
  TestStorage& s = input.storage;
  const Sample& X = input.sample;
  const std::int32_t N = input.N;
  FlagTable& F = chosenFlags(input);
  s.purgeCount = 0;
  s.topRemoved = 0;
  s.bottomRemoved = 0;
  std::array<double, kMaxSize> remaining{};
  for (;;) {
    const std::int32_t n = N - s.purgeCount;
    if (!F.flagged[at(n)]) return;
    const std::int32_t t = s.topRemoved;
    const std::int32_t b = s.bottomRemoved;
    // The same comparison of the same stored deviations that chose the flagged value.
    const bool removeTop = s.deviations[at(2 * N - b)] <= s.deviations[at(t + 1)];

    // The purged sample in its summation order: after removing the largest, the rest
    // from the largest down; after removing the smallest, the new smallest first.
    std::size_t count = 0;
    if (removeTop) {
      for (std::int32_t i = t + 2; i <= N - b; ++i) remaining[count++] = X[at(i)];
    } else {
      remaining[count++] = X[at(N - b - 1)];
      for (std::int32_t i = t + 1; i <= N - b - 2; ++i) remaining[count++] = X[at(i)];
    }
    const SampleSummary& purged = input.summaries[at(n - 1)] =
        computeSummary(std::span<const double>(remaining.data(), count), out);

    // Both extremes get new deviations, since the mean has changed.
    if (removeTop) {
      s.deviations[at(t + 2)] = deviation(X[at(t + 2)], purged.M, out);
      s.deviations[at(2 * N - b)] = deviation(X[at(N - b)], purged.M, out);
    } else {
      s.deviations[at(2 * N - b - 1)] = deviation(X[at(N - b - 1)], purged.M, out);
      s.deviations[at(t + 1)] = deviation(X[at(t + 1)], purged.M, out);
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
    const Candidate candidate = testExtremes(input, n - 1, purged.EQM, out);
    setFlag(F, n - 1, candidate.G >= criticalValue(input.criticalValues, input.level, n - 1),
            candidate.value);
    if (N - s.purgeCount <= 3) return;
  }
}

// The lines of one verdict block, level 0.05 beside level 0.01, as the screen shows them.
struct LevelLine {
  OutputItem at05;
  OutputItem at01;
};

void writeLines(std::span<const LevelLine> lines, SignificanceLevel level, ConsoleOut& out) {
  for (const LevelLine& line : lines) out.writeRecord({isLevel01(level) ? line.at01 : line.at05});
}

}  // namespace

void runGTest(const TestInput& input, ConsoleOut& out) {
  TestStorage& s = input.storage;
  const std::int32_t N = input.N;
  for (std::int32_t n = 1; n <= N; ++n) {
    setFlag(s.flags05, n, false, 0.0);
    setFlag(s.flags01, n, false, 0.0);
  }
  const SampleSummary& whole = input.summaries[at(N)];
  // A sample without spread has nothing to test, and E.Q.M. cannot divide.
  if (whole.EQM != 0.0) {
    sortDescending(input.sample, N);
    // The first test reads the two ends of the whole sample.
    s.topRemoved = 0;
    s.bottomRemoved = 0;
    s.deviations[1] = deviation(input.sample[1], whole.M, out);
    s.deviations[at(2 * N)] = deviation(input.sample[at(N)], whole.M, out);

    // The first test decides at both levels at once.
    const Candidate candidate = testExtremes(input, N, whole.EQM, out);
    const bool flagged01 = candidate.G >= criticalValue(input.criticalValues, kLevel01, N);
    const bool flagged05 = flagged01 || candidate.G >= criticalValue(input.criticalValues, kLevel05, N);
    setFlag(s.flags01, N, flagged01, candidate.value);
    setFlag(s.flags05, N, flagged05, candidate.value);

    if (N >= 4) purge(input, out);
  }
  printVerdict(input, out);
  if (chosenFlags(input).flagged[at(N)]) printPurgedReport(input, out);
}

void printVerdict(const TestInput& input, ConsoleOut& out) {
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

  const std::int32_t N = input.N;
  const FlagTable& F = chosenFlags(input);
  if (!F.flagged[at(N)]) {
    writeLines(kNoObservation, input.level, out);
    return;
  }
  writeLines(kWarning, input.level, out);
  // With N = 3 there is no test at size 2, so one value is flagged at most.
  writeLines(F.flagged[at(N - 1)] ? std::span<const LevelLine>(kSeveralFlagged)
                                  : std::span<const LevelLine>(kOneFlagged),
             input.level, out);

  // The list runs from the smallest sample tested to the whole sample: the value
  // flagged last comes first.
  std::int32_t& listed = isLevel01(input.level) ? input.storage.listedCount01 : input.storage.listedCount05;
  listed = 0;
  for (std::int32_t n = 1; n <= N; ++n) {
    if (!F.flagged[at(n)]) continue;
    out.writeRecord({F.value[at(n)]});
    listed += 1;
  }
}

void printPurgedReport(const TestInput& input, ConsoleOut& out) {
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

  const std::int32_t N = input.N;
  const std::int32_t k = isLevel01(input.level) ? input.storage.listedCount01 : input.storage.listedCount05;
  // Fewer than 3 values would remain: with N = 3 one flagged value, otherwise every
  // test down to size 3 flagged.
  if (N < 4) {
    writeLines(kOneLost, input.level, out);
    return;
  }
  if (N - k < 3) {
    writeLines(kSeveralLost, input.level, out);
    return;
  }

  // The corrected estimate, the same at both levels.
  const SampleSummary& purged = input.summaries[at(N - k)];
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
