// The reports of a cycle's results, rendered from what the statistics computed: the
// first summary report, the verdict and the purged-sample report, byte for byte. What
// the test computes is checked with the statistics (tests/stats/gross_errors_test.cpp);
// here each block of the report is rendered once from a result made for it, and the
// road of one cycle from the first report to the last line as the test computes it.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_port.h"
#include "dialogue/reports.h"
#include "stats/stats.h"
#include "stats/stats_test_support.h"

namespace testg::dialogue {
namespace {

using console::ConsoleOut;
using console::MemoryPort;
using stats::kLevel01;
using stats::kLevel05;
using stats::SampleSummary;
using stats::SignificanceLevel;
using stats::testing::joinLines;
using stats::testing::testSample;

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// ---------------------------------------------------------------- the blocks of the test report

// A result as the test returns it, made here so that each block of the report shows
// once: the values flagged, in the order flagged, each the candidate of a flagged step;
// then, for a purged sample, its unflagged last step, whose summary is the estimate.
stats::GrossErrorTest result(SignificanceLevel level, const std::vector<double>& flagged,
                             const std::optional<SampleSummary>& purged) {
  stats::GrossErrorTest test;
  test.at01 = level == kLevel01;
  test.verdict = flagged.empty() ? stats::Verdict::noneFlagged
                 : purged        ? stats::Verdict::purged
                                 : stats::Verdict::lost;
  const auto count = static_cast<std::int32_t>(flagged.size());
  // The fewest observations that give this verdict: a lost sample keeps 2 of them.
  test.N = count + (test.verdict == stats::Verdict::lost ? 2 : stats::kMinSize);
  const auto addStep = [&test](bool isFlagged, const stats::Observation& candidate) -> stats::TestStep& {
    stats::TestStep& step = test.steps[++test.stepCount];
    step.n = test.N - test.stepCount + 1;
    step.tested = true;
    step.candidate = candidate;
    step.flagged = isFlagged;
    return step;
  };
  for (std::int32_t i = 1; i <= count; ++i) {
    const stats::Observation observation{i, flagged[static_cast<std::size_t>(i - 1)]};
    addStep(true, observation);
    test.flagged[++test.flaggedCount] = observation;
  }
  if (test.verdict != stats::Verdict::lost) addStep(false, {}).summary = purged.value_or(SampleSummary{});
  return test;
}

struct BlockRow {
  const char* what;
  SignificanceLevel level;
  std::vector<double> flagged;          // in the order flagged
  std::optional<SampleSummary> purged;  // the estimate when the sample is purged
  std::vector<std::string> screen;      // every line of the verdict and the report
};

// The verdict at each level, one flagged value and several, each with the purged
// sample's report and with a sample that would lose significance; the values listed
// from the one flagged last.
// clang-format off
const BlockRow kBlockRows[] = {
    {"nothing flagged at 0.05", kLevel05, {}, std::nullopt,
     {
         blanks(27),
         "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE",
         "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI",
         "SIGNIFICATIVITA'DEL TEST G=0.05",
     }},
    {"nothing flagged at 0.01", kLevel01, {}, std::nullopt,
     {
         blanks(29),
         "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE",
         "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI",
         "SIGNIFICATIVITA'DEL TEST G=0.01",
     }},
    {"one flagged at 0.05, purged", kLevel05, {7.65},
     SampleSummary{9.9764, 0.0809513, 0.2845194193723866, 0.1272409525270854},
     {
         blanks(13),
         "ATTENZIONE!!!",
         "LA SEGUENTE OSSERVAZIONE E' AFFETTA DA ERRORE",
         "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
         "TEST G=0.05",
         "       7.650000000000000",
         "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
         "       MEDIA...........M =        9.976400000000000",
         "    VARIANZA.........VAR =   8.095130000000000E-002",
         "                   E.Q.M.=   2.845194193723866E-001",
         "  E.Q.M. DELLA MEDIA.....=   1.272409525270854E-001",
         "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
         "       9.976400000000000 +/-  1.272409525270854E-001",
     }},
    {"one flagged at 0.05, lost", kLevel05, {1.0}, std::nullopt,
     {
         blanks(13),
         "ATTENZIONE!!!",
         "LA SEGUENTE OSSERVAZIONE E' AFFETTA DA ERRORE",
         "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
         "TEST G=0.05",
         "       1.000000000000000",
         blanks(18),
         "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE",
         "PERDEREBBE DI SIGNIFICATIVITA'.",
     }},
    {"one flagged at 0.01, lost", kLevel01, {20.0}, std::nullopt,
     {
         blanks(13),
         "ATTENZIONE!!!",
         "LA SEGURNTE OSSERVAZIONE E' AFFETTA DA ERRORE",
         "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
         "TEST G=0.01",
         "      20.000000000000000",
         blanks(37),
         "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE",
         "PERDEREBBE DI SIGNIFICATIVITA'.",
     }},
    {"several flagged at 0.01, purged", kLevel01, {100.0, 0.0},
     SampleSummary{35.025, 1898.3358333333333, 43.56989595274854, 21.78494797637427},
     {
         blanks(13),
         "ATTENZIONE!!!",
         "LE SEGUENTI OSSERVAZIONI SONO AFFETTE",
         "DA ERRORE GROSSOLANO AL LIVELLO",
         "DI SIGNIFICATIVITA'DEL TEST G=0.01",
         "  0.000000000000000E+000",
         "     100.000000000000000",
         "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI HA:",
         "       MEDIA...........M =       35.025000000000000",
         "    VARIANZA.........VAR =     1898.335833333333000",
         "                   E.Q.M.=       43.569895952748540",
         "  E.Q.M. DELLA MEDIA.....=       21.784947976374270",
         "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
         "      35.025000000000000 +/-      21.784947976374270",
     }},
    {"several flagged at 0.05, lost", kLevel05, {4000.0, 200.0, 20.0}, std::nullopt,
     {
         blanks(13),
         "ATTENZIONE!!!",
         "LE SEGUENTI OSSERVAZIONI SONO AFFETTE",
         "DA ERRORE GROSSOLANO AL LIVELLO",
         "DI SIGNIFICATIVITA'DEL TEST G=0.05",
         "      20.000000000000000",
         "     200.000000000000000",
         "    4000.000000000000000",
         blanks(16),
         "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI",
         "PERDEREBBE DI SIGNIFICATIVITA'.",
     }},
    {"several flagged at 0.01, lost", kLevel01, {-5.0, 12.0}, std::nullopt,
     {
         blanks(13),
         "ATTENZIONE!!!",
         "LE SEGUENTI OSSERVAZIONI SONO AFFETTE",
         "DA ERRORE GROSSOLANO AL LIVELLO",
         "DI SIGNIFICATIVITA'DEL TEST G=0.01",
         "      12.000000000000000",
         "      -5.000000000000000",
         blanks(17),
         "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI",
         "PERDEREBBE DI SIGNIFICATIVITA'.",
     }},
};
// clang-format on

TEST(TestReport, EachBlockFromAResult) {
  for (const BlockRow& row : kBlockRows) {
    SCOPED_TRACE(row.what);
    MemoryPort port("");
    ConsoleOut out(port);
    printTestReport(result(row.level, row.flagged, row.purged), out);
    EXPECT_EQ(port.out(), joinLines(row.screen));
  }
}

// ---------------------------------------------------------------- whole screens

// The road of one cycle from the first summary report to the end of the test, byte
// for byte.
TEST(Reports, RoadOfOneCycleScreen) {
  const std::vector<double> road = {10.02, 10.05, 9.98, 10.01, 10.5, 9.99};
  MemoryPort port("");
  ConsoleOut out(port);
  printSummaryReport(stats::computeSummary(road).summary, out);
  printTestReport(testSample(road, kLevel05), out);
  EXPECT_EQ(port.out(), joinLines({
                            "               MEDIA...........M =       10.091666666666670",
                            "            VARIANZA.........VAR =   4.061666666666665E-002",
                            "ERRORE QUADRATICO MEDIO....E.Q.M.=   2.015357701914642E-001",
                            "E.Q.M. DELLA MEDIA.......E.Q.M.M.=   8.227663364798320E-002",
                            "                                        ",
                            "STIMA DELLA MISURA TEORICA VERA:",
                            "      10.091666666666670 +/-  8.227663364798320E-002",
                            "             ",
                            "ATTENZIONE!!!",
                            "LA SEGUENTE OSSERVAZIONE E' AFFETTA DA ERRORE",
                            "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
                            "TEST G=0.05",
                            "      10.500000000000000",
                            "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
                            "       MEDIA...........M =       10.010000000000000",
                            "    VARIANZA.........VAR =   7.500000000000035E-004",
                            "                   E.Q.M.=   2.738612787525837E-002",
                            "  E.Q.M. DELLA MEDIA.....=   1.224744871391592E-002",
                            "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
                            "      10.010000000000000 +/-  1.224744871391592E-002",
                        }));
}

TEST(Reports, SummaryReportWithZeroSpreadAndNegativeMean) {
  MemoryPort port("");
  ConsoleOut out(port);
  printSummaryReport({-5.0, 0.0, 0.0, 0.0}, out);
  EXPECT_EQ(port.out(), joinLines({
                            "               MEDIA...........M =       -5.000000000000000",
                            "            VARIANZA.........VAR =   0.000000000000000E+000",
                            "ERRORE QUADRATICO MEDIO....E.Q.M.=   0.000000000000000E+000",
                            "E.Q.M. DELLA MEDIA.......E.Q.M.M.=   0.000000000000000E+000",
                            "                                        ",
                            "STIMA DELLA MISURA TEORICA VERA:",
                            "      -5.000000000000000 +/-  0.000000000000000E+000",
                        }));
}

}  // namespace
}  // namespace testg::dialogue
