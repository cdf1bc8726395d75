#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_port.h"
#include "stats/stats.h"
#include "stats/store_point.h"
#include "stats_test_support.h"

namespace testg::stats {
namespace {

using console::ConsoleOut;
using console::MemoryPort;
using testing::bits;
using testing::joinLines;
using testing::SampleRun;

// |x - M|: an observation on the other side of zero from the mean is as far from it
// as the difference says.
TEST(Deviation, IsTheAbsoluteDifference) {
  struct Case {
    double x, M, expected;
  };
  const Case cases[] = {
      {-10.0, 10.0, 20.0},
      {10.0, -10.0, 20.0},
      {-5.0, 2.5, 7.5},
      {5.1, 2.5, 2.5999999999999996},
      {0.0, 1.62, 1.62},
      {-0.0, 0.0, 0.0},
      {9.9, 10.0, 0.09999999999999964},
  };
  MemoryPort port("");
  ConsoleOut out(port);
  for (const Case& c : cases) {
    EXPECT_EQ(bits(deviation(c.x, c.M, out)), bits(c.expected)) << c.x << " from " << c.M;
  }
}

// ---------------------------------------------------------------- whole cases

enum class Verdict { none, one, several };
enum class Report { none, oneLost, severalLost, statistics };

struct GTestCase {
  const char* what;
  std::vector<double> observations;
  SignificanceLevel level;
  Verdict verdict;
  std::vector<double> listed;  // in listing order
  Report report;
  SampleSummary purged;  // for Report::statistics: the purged sample, bit for bit
};

// Expectations from an exact evaluation of the steps (rational arithmetic rounded to
// 64 bits at every operation and to double at every store), not from this code.
// One case per row, as a table.
// clang-format off
const GTestCase kGTestCases[] = {
    {"road of one cycle", {10.02, 10.05, 9.98, 10.01, 10.5, 9.99}, kLevel05, Verdict::one, {10.5}, Report::statistics,
     {10.01, 0.0007500000000000035, 0.02738612787525837, 0.012247448713915919}},
    // Both extremes 2.0 from M = 10.0: 12.0 is tested and 8.0 inflates E.Q.M.
    {"masking", {10.0, 10.1, 9.9, 10.0, 12.0, 8.0}, kLevel05, Verdict::none, {}, Report::none, {}},
    {"masking", {10.0, 10.1, 9.9, 10.0, 12.0, 8.0}, kLevel01, Verdict::none, {}, Report::none, {}},
    // 12.0 at size 6, 9.0 from the small end at size 5; in 10.1, 10.0, 10.0, 9.9 the
    // tie goes to 10.1, which passes.
    {"tie inside the purge", {10.0, 10.1, 9.9, 10.0, 12.0, 9.0}, kLevel05, Verdict::several, {9.0, 12.0},
     Report::statistics, {10.0, 0.006666666666666619, 0.08164965809277232, 0.04082482904638616}},
    // 11.0 and 9.0 both exactly 1.0 from M = 10.0: the tie goes to 11.0, so 9.0 is
    // flagged second and listed first; ten equal values remain.
    {"tie in the whole sample", {10.0, 10.0, 10.0, 10.0, 10.0, 11.0, 10.0, 10.0, 10.0, 10.0, 10.0, 9.0}, kLevel05,
     Verdict::several, {9.0, 11.0}, Report::statistics, {10.0, 0.0, 0.0, 0.0}},
    {"tie inside the purge, G below 1.944", {10.0, 10.1, 9.9, 10.0, 12.0, 9.0}, kLevel01, Verdict::none, {},
     Report::none, {}},
    {"one outlier", {10.0, 10.1, 9.9, 10.0, 11.5, 9.9}, kLevel05, Verdict::one, {11.5}, Report::statistics,
     {9.98, 0.00699999999999995, 0.08366600265340725, 0.03741657386773928}},
    {"one outlier", {10.0, 10.1, 9.9, 10.0, 11.5, 9.9}, kLevel01, Verdict::one, {11.5}, Report::statistics,
     {9.98, 0.00699999999999995, 0.08366600265340725, 0.03741657386773928}},
    // After the smallest is removed, the new smallest is summed first: in the order
    // of the sorted sample M would be 9.976399999999998.
    {"low outlier", {10.27, 10.238, 9.891, 9.581, 9.902, 7.65}, kLevel05, Verdict::one, {7.65}, Report::statistics,
     {9.9764, 0.0809513, 0.2845194193723866, 0.1272409525270854}},
    {"sizes 4 and 3", {10.0, 10.1, 12.0, 30.0}, kLevel05, Verdict::several, {12.0, 30.0}, Report::severalLost, {}},
    {"sizes 4 and 3, size-3 G between the levels", {10.0, 10.1, 12.0, 30.0}, kLevel01, Verdict::one, {30.0},
     Report::statistics, {10.700000000000001, 1.2700000000000002, 1.1269427669584646, 0.6506407098647713}},
    {"size 3 flagged", {10.0, 10.1, 20.0}, kLevel05, Verdict::one, {20.0}, Report::oneLost, {}},
    {"size 3 flagged", {10.0, 10.1, 20.0}, kLevel01, Verdict::one, {20.0}, Report::oneLost, {}},
    {"size 3 tie, G = 1", {10.0, 10.1, 10.2}, kLevel05, Verdict::none, {}, Report::none, {}},
    // G is exactly 1.153 as a double: equality flags; 1.154 is not reached.
    {"G equal to the critical value", {0.0, 0.06082878825449167, 1.0}, kLevel05, Verdict::one, {1.0},
     Report::oneLost, {}},
    {"G equal to the critical value", {0.0, 0.06082878825449167, 1.0}, kLevel01, Verdict::none, {}, Report::none, {}},
    {"G just below the critical value", {0.0, 0.0608287882545, 1.0}, kLevel05, Verdict::none, {}, Report::none, {}},
    {"zero spread after a purge", {1.0, 1.0, 1.0, 1.1}, kLevel05, Verdict::one, {1.1}, Report::statistics,
     {1.0, 0.0, 0.0, 0.0}},
    {"zero spread after a purge", {1.0, 1.0, 1.0, 1.1}, kLevel01, Verdict::one, {1.1}, Report::statistics,
     {1.0, 0.0, 0.0, 0.0}},
    {"zero spread", {3.3, 3.3, 3.3, 3.3, 3.3}, kLevel05, Verdict::none, {}, Report::none, {}},
    {"equal values, inexact mean", {0.1, 0.1, 0.1}, kLevel01, Verdict::none, {}, Report::none, {}},
    {"every test down to size 3", {10.0, 10.1, 20.0, 200.0, 4000.0}, kLevel05, Verdict::several,
     {20.0, 200.0, 4000.0}, Report::severalLost, {}},
    {"every test down to size 3", {10.0, 10.1, 20.0, 200.0, 4000.0}, kLevel01, Verdict::several,
     {20.0, 200.0, 4000.0}, Report::severalLost, {}},
    // The purge uses the chosen level's table only: the size-4 G of 1.491 passes 1.492.
    {"purge at level 0.01", {10.0, 10.1, 20.0, 100.0, 1000.0}, kLevel01, Verdict::one, {1000.0},
     Report::statistics, {35.025, 1898.3358333333333, 43.56989595274854, 21.78494797637427}},
    // -5.0 lies 7.5 from M = 2.5: G 1.4998 reaches 1.463 and 1.492.
    {"mixed signs", {5.0, 5.1, 4.9, -5.0}, kLevel05, Verdict::one, {-5.0}, Report::statistics,
     {5.0, 0.009999999999999929, 0.09999999999999964, 0.05773502691896237}},
    {"mixed signs", {5.0, 5.1, 4.9, -5.0}, kLevel01, Verdict::one, {-5.0}, Report::statistics,
     {5.0, 0.009999999999999929, 0.09999999999999964, 0.05773502691896237}},
    // An observation of 0.0 is flagged, removed, listed and counted like any other.
    {"flagged zero", {2.0, 2.1, 0.0, 2.05, 1.95}, kLevel05, Verdict::one, {0.0}, Report::statistics,
     {2.025, 0.00416666666666667, 0.0645497224367903, 0.03227486121839515}},
    {"flagged zero", {2.0, 2.1, 0.0, 2.05, 1.95}, kLevel01, Verdict::one, {0.0}, Report::statistics,
     {2.025, 0.00416666666666667, 0.0645497224367903, 0.03227486121839515}},
    {"flagged zero in a purged sample", {100.0, 10.0, 10.1, 9.9, 10.0, 0.0}, kLevel05, Verdict::several,
     {0.0, 100.0}, Report::statistics, {10.0, 0.006666666666666619, 0.08164965809277232, 0.04082482904638616}},
    {"flagged zero in a purged sample", {100.0, 10.0, 10.1, 9.9, 10.0, 0.0}, kLevel01, Verdict::several,
     {0.0, 100.0}, Report::statistics, {10.0, 0.006666666666666619, 0.08164965809277232, 0.04082482904638616}},
};
// clang-format on

// A double item in its 24-column field.
std::string field(double value) {
  const std::string text(console::editReal(value, console::kDoubleFormat).view());
  return std::string(24 - text.size(), ' ') + text;
}

// The screen that a case must produce, line by line.
std::vector<std::string> expectedScreen(const GTestCase& c) {
  const bool at01 = c.level == kLevel01;
  const std::string G = at01 ? "0.01" : "0.05";
  std::vector<std::string> lines;
  switch (c.verdict) {
    case Verdict::none:
      return {std::string(at01 ? 29 : 27, ' '), "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE",
              "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI", "SIGNIFICATIVITA'DEL TEST G=" + G};
    case Verdict::one:
      lines = {std::string(13, ' '), "ATTENZIONE!!!",
               at01 ? "LA SEGURNTE OSSERVAZIONE E' AFFETTA DA ERRORE"
                    : "LA SEGUENTE OSSERVAZIONE E' AFFETTA DA ERRORE",
               "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL", "TEST G=" + G};
      break;
    case Verdict::several:
      lines = {std::string(13, ' '), "ATTENZIONE!!!", "LE SEGUENTI OSSERVAZIONI SONO AFFETTE",
               "DA ERRORE GROSSOLANO AL LIVELLO", "DI SIGNIFICATIVITA'DEL TEST G=" + G};
      break;
  }
  for (double value : c.listed) lines.push_back(field(value));
  const SampleSummary& p = c.purged;
  switch (c.report) {
    case Report::none:
      break;
    case Report::oneLost:
      lines.insert(lines.end(), {std::string(at01 ? 37 : 18, ' '), "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE",
                                 "PERDEREBBE DI SIGNIFICATIVITA'."});
      break;
    case Report::severalLost:
      lines.insert(lines.end(), {std::string(at01 ? 17 : 16, ' '), "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI",
                                 "PERDEREBBE DI SIGNIFICATIVITA'."});
      break;
    case Report::statistics:
      lines.insert(
          lines.end(),
          {c.listed.size() == 1 ? "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:"
                                : "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI HA:",
           "       MEDIA...........M = " + field(p.M), "    VARIANZA.........VAR = " + field(p.VAR),
           "                   E.Q.M.= " + field(p.EQM), "  E.Q.M. DELLA MEDIA.....= " + field(p.EQMM),
           "STIMA CORRETTA DELLA MISURA TEORICA VERA:", field(p.M) + " +/-" + field(p.EQMM)});
      break;
  }
  return lines;
}

TEST(GrossErrors, WholeCases) {
  for (const GTestCase& c : kGTestCases) {
    SCOPED_TRACE(std::string(c.what) + (c.level == kLevel01 ? " at 0.01" : " at 0.05"));
    SampleRun run(c.observations, c.level);
    GTestCycle cycle = run.cycle();
    runGTest(cycle, run.out);

    EXPECT_EQ(run.port.out(), joinLines(expectedScreen(c)));

    // The flag table of the chosen level, read in listing order.
    const bool at01 = c.level == kLevel01;
    const FlagTable& flags = at01 ? run.storage.flags01 : run.storage.flags05;
    std::vector<double> listed;
    for (std::int32_t n = 1; n <= run.N; ++n) {
      if (flags.flagged[n]) listed.push_back(flags.value[n]);
    }
    EXPECT_EQ(listed, c.listed);
    const std::int32_t listedCount = at01 ? run.storage.listedCount01 : run.storage.listedCount05;
    const std::int32_t otherCount = at01 ? run.storage.listedCount05 : run.storage.listedCount01;
    if (c.verdict != Verdict::none) {
      EXPECT_EQ(listedCount, static_cast<std::int32_t>(c.listed.size()));
    }
    EXPECT_EQ(otherCount, 0);

    if (c.report == Report::statistics) {
      const SampleSummary& s = run.summaries[run.N - static_cast<std::int32_t>(c.listed.size())];
      EXPECT_EQ(bits(s.M), bits(c.purged.M)) << s.M;
      EXPECT_EQ(bits(s.VAR), bits(c.purged.VAR)) << s.VAR;
      EXPECT_EQ(bits(s.EQM), bits(c.purged.EQM)) << s.EQM;
      EXPECT_EQ(bits(s.EQMM), bits(c.purged.EQMM)) << s.EQMM;
    }

    // The sample stays sorted into descending order.
    const std::span<const double> sortedSpan = run.sample.first(run.N);
    std::vector<double> sorted(sortedSpan.begin(), sortedSpan.end());
    std::vector<double> expectedOrder = c.observations;
    std::sort(expectedOrder.begin(), expectedOrder.end(), std::greater<>());
    EXPECT_EQ(sorted, expectedOrder);
  }
}

TEST(GrossErrors, EqualityWithTheCriticalValueFlags) {
  SampleRun run({0.0, 0.06082878825449167, 1.0}, kLevel05);
  GTestCycle cycle = run.cycle();
  runGTest(cycle, run.out);
  EXPECT_EQ(run.storage.gRatios[3], 1.153);
  EXPECT_TRUE(run.storage.flags05.flagged[3]);
  EXPECT_FALSE(run.storage.flags01.flagged[3]);
}

// The flag tables are cleared at the start of every test, entries 1 to N.
TEST(GrossErrors, ClearsFlagsLeftByAnEarlierCycle) {
  SampleRun run({10.0, 10.1, 10.2}, kLevel05);
  for (std::int32_t n = 1; n <= 3; ++n) {
    run.storage.flags05.flagged[n] = run.storage.flags01.flagged[n] = true;
    run.storage.flags05.value[n] = run.storage.flags01.value[n] = 99.0;
  }
  GTestCycle cycle = run.cycle();
  runGTest(cycle, run.out);
  for (std::int32_t n = 1; n <= 3; ++n) {
    EXPECT_FALSE(run.storage.flags05.flagged[n]) << n;
    EXPECT_FALSE(run.storage.flags01.flagged[n]) << n;
  }
  EXPECT_EQ(run.port.out().substr(0, 29), std::string(27, ' ') + "\r\n");
}

// ---------------------------------------------------------------- whole screens

// The road of one cycle from the first summary report to the end of the test, byte
// for byte.
TEST(GrossErrors, RoadOfOneCycleScreen) {
  SampleRun run({10.02, 10.05, 9.98, 10.01, 10.5, 9.99}, kLevel05);
  printSummaryReport(run.summaries[6], run.out);
  GTestCycle cycle = run.cycle();
  runGTest(cycle, run.out);
  EXPECT_EQ(run.port.out(), joinLines({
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

// The flagged observation 0.0 is listed and the four remaining values reported.
TEST(GrossErrors, FlaggedZeroScreen) {
  SampleRun run({2.0, 2.1, 0.0, 2.05, 1.95}, kLevel05);
  GTestCycle cycle = run.cycle();
  runGTest(cycle, run.out);
  EXPECT_EQ(run.port.out(), joinLines({
                                "             ",
                                "ATTENZIONE!!!",
                                "LA SEGUENTE OSSERVAZIONE E' AFFETTA DA ERRORE",
                                "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
                                "TEST G=0.05",
                                "  0.000000000000000E+000",
                                "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
                                "       MEDIA...........M =        2.025000000000000",
                                "    VARIANZA.........VAR =   4.166666666666670E-003",
                                "                   E.Q.M.=   6.454972243679030E-002",
                                "  E.Q.M. DELLA MEDIA.....=   3.227486121839515E-002",
                                "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
                                "       2.025000000000000 +/-  3.227486121839515E-002",
                            }));
  EXPECT_EQ(run.storage.listedCount05, 1);
}

}  // namespace
}  // namespace testg::stats
