#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_port.h"
#include "stats/stats.h"
#include "stats_test_support.h"

namespace testg::stats {
namespace {

using console::ConsoleOut;
using console::MemoryPort;
using testing::bits;
using testing::joinLines;

struct SummaryCase {
  std::vector<double> observations;
  SampleSummary expected;
};

// Every figure compared bit for bit. 9.895 ... is the sample where evaluating in
// double precision instead gives VAR 0.10689970000000004 and E.Q.M.M.
// 0.14621880863965483; the road sample is the one of a whole cycle.
const SummaryCase kSummaryCases[] = {
    {{1.0, 2.0, 3.0, 4.0}, {2.5, 1.6666666666666667, 1.2909944487358056, 0.6454972243679028}},
    {{5.0, 5.0, 5.0}, {5.0, 0.0, 0.0, 0.0}},
    {{0.1, 0.1, 0.1},
     {0.10000000000000002, 2.8888949165808538e-34, 1.6996749443881478e-17, 9.813077866773593e-18}},
    {{9.895, 9.548, 10.321, 9.594, 10.083},
     {9.8882, 0.10689970000000003, 0.3269551957073018, 0.14621880863965486}},
    {{10.02, 10.05, 9.98, 10.01, 10.5, 9.99},
     {10.091666666666667, 0.04061666666666665, 0.20153577019146415, 0.0822766336479832}},
    // Negative values are summed like any others.
    {{-1.0, -2.0, -3.0, -4.0}, {-2.5, 1.6666666666666667, 1.2909944487358056, 0.6454972243679028}},
};

TEST(ComputeSummary, GivesTheStoredBitsOfEachStep) {
  for (const SummaryCase& c : kSummaryCases) {
    MemoryPort port("");
    ConsoleOut out(port);
    const SampleSummary s = computeSummary(c.observations, out);
    SCOPED_TRACE(::testing::PrintToString(c.observations));
    EXPECT_EQ(bits(s.M), bits(c.expected.M)) << s.M;
    EXPECT_EQ(bits(s.VAR), bits(c.expected.VAR)) << s.VAR;
    EXPECT_EQ(bits(s.EQM), bits(c.expected.EQM)) << s.EQM;
    EXPECT_EQ(bits(s.EQMM), bits(c.expected.EQMM)) << s.EQMM;
    EXPECT_EQ(port.out(), "");
  }
}

// A partial sum (1E308 + 1E308) or a partial sum of squares ((1E200 - M)²) beyond the
// double range ends the run with the overflow report before anything is returned.
TEST(ComputeSummary, OverflowingStoreEndsTheRun) {
  const std::vector<double> samples[] = {{1.0e200, 0.0, 0.0}, {1.0e308, 1.0e308, 0.0}};
  for (const std::vector<double>& observations : samples) {
    MemoryPort port("");
    ConsoleOut out(port);
    out.writeRecord({console::OutputItem::blanks(26)});
    int status = -1;
    try {
      (void)computeSummary(observations, out);
    } catch (const MemoryPort::RunEnded& ended) {
      status = ended.status;
    }
    SCOPED_TRACE(::testing::PrintToString(observations));
    EXPECT_EQ(status, 132);
    EXPECT_EQ(port.err(), "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n");
    EXPECT_EQ(port.out(), std::string(26, ' ') + "\r\n");
  }
}

TEST(PrintSummaryReport, WritesTheSevenLines) {
  MemoryPort port("");
  ConsoleOut out(port);
  printSummaryReport({10.091666666666667, 0.04061666666666665, 0.20153577019146415, 0.0822766336479832}, out);
  EXPECT_EQ(port.out(), joinLines({
                            "               MEDIA...........M =       10.091666666666670",
                            "            VARIANZA.........VAR =   4.061666666666665E-002",
                            "ERRORE QUADRATICO MEDIO....E.Q.M.=   2.015357701914642E-001",
                            "E.Q.M. DELLA MEDIA.......E.Q.M.M.=   8.227663364798320E-002",
                            "                                        ",
                            "STIMA DELLA MISURA TEORICA VERA:",
                            "      10.091666666666670 +/-  8.227663364798320E-002",
                        }));
}

TEST(PrintSummaryReport, ZeroSpreadAndNegativeMean) {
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
}  // namespace testg::stats
