// The reports of a cycle's results, rendered from what the statistics computed: the
// first summary report, the verdict and the purged-sample report, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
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
using stats::testing::bits;
using stats::testing::flaggedValues;
using stats::testing::joinLines;
using stats::testing::testSample;

// ---------------------------------------------------------------- whole cases

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// What the test does with one sample at one level.
struct AtLevel {
  SignificanceLevel level;
  std::vector<double> listed;           // the flagged values, in listing order
  std::vector<std::string> screen;      // every line of the verdict and the report
  std::optional<SampleSummary> purged;  // the purged sample reported, bit for bit
};

struct GrossErrorCase {
  const char* what;
  std::vector<double> observations;
  std::vector<AtLevel> atLevels;
};

// Expectations from an exact evaluation of the steps (rational arithmetic rounded to
// 64 bits at every operation and to double at every store), not from this code. One
// sample per row, with what each level makes of it.
// clang-format off
const GrossErrorCase kGrossErrorCases[] = {
    {"road of one cycle",
     {10.02, 10.05, 9.98, 10.01, 10.5, 9.99},
     {
         {kLevel05,
          {10.5},
          {
              blanks(13),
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
          },
          SampleSummary{10.01, 0.0007500000000000035, 0.02738612787525837, 0.012247448713915919}},
     }},
    // Both extremes 2.0 from M = 10.0: 12.0 is tested and 8.0 inflates E.Q.M.
    {"masking",
     {10.0, 10.1, 9.9, 10.0, 12.0, 8.0},
     {
         {kLevel05,
          {},
          {
              blanks(27),
              "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE",
              "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI",
              "SIGNIFICATIVITA'DEL TEST G=0.05",
          },
          std::nullopt},
         {kLevel01,
          {},
          {
              blanks(29),
              "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE",
              "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI",
              "SIGNIFICATIVITA'DEL TEST G=0.01",
          },
          std::nullopt},
     }},
    // 12.0 at size 6, 9.0 from the small end at size 5; in 10.1, 10.0, 10.0, 9.9 the
    // tie goes to 10.1, which passes. At 0.01 the first G, about 1.86, is below 1.944.
    {"tie inside the purge",
     {10.0, 10.1, 9.9, 10.0, 12.0, 9.0},
     {
         {kLevel05,
          {9.0, 12.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LE SEGUENTI OSSERVAZIONI SONO AFFETTE",
              "DA ERRORE GROSSOLANO AL LIVELLO",
              "DI SIGNIFICATIVITA'DEL TEST G=0.05",
              "       9.000000000000000",
              "      12.000000000000000",
              "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI HA:",
              "       MEDIA...........M =       10.000000000000000",
              "    VARIANZA.........VAR =   6.666666666666619E-003",
              "                   E.Q.M.=   8.164965809277232E-002",
              "  E.Q.M. DELLA MEDIA.....=   4.082482904638616E-002",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "      10.000000000000000 +/-  4.082482904638616E-002",
          },
          SampleSummary{10.0, 0.006666666666666619, 0.08164965809277232, 0.04082482904638616}},
         {kLevel01,
          {},
          {
              blanks(29),
              "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE",
              "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI",
              "SIGNIFICATIVITA'DEL TEST G=0.01",
          },
          std::nullopt},
     }},
    // 11.0 and 9.0 both exactly 1.0 from M = 10.0: the tie goes to 11.0, so 9.0 is
    // flagged second and listed first; ten equal values remain.
    {"tie in the whole sample",
     {10.0, 10.0, 10.0, 10.0, 10.0, 11.0, 10.0, 10.0, 10.0, 10.0, 10.0, 9.0},
     {
         {kLevel05,
          {9.0, 11.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LE SEGUENTI OSSERVAZIONI SONO AFFETTE",
              "DA ERRORE GROSSOLANO AL LIVELLO",
              "DI SIGNIFICATIVITA'DEL TEST G=0.05",
              "       9.000000000000000",
              "      11.000000000000000",
              "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI HA:",
              "       MEDIA...........M =       10.000000000000000",
              "    VARIANZA.........VAR =   0.000000000000000E+000",
              "                   E.Q.M.=   0.000000000000000E+000",
              "  E.Q.M. DELLA MEDIA.....=   0.000000000000000E+000",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "      10.000000000000000 +/-  0.000000000000000E+000",
          },
          SampleSummary{10.0, 0.0, 0.0, 0.0}},
     }},
    {"one outlier",
     {10.0, 10.1, 9.9, 10.0, 11.5, 9.9},
     {
         {kLevel05,
          {11.5},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LA SEGUENTE OSSERVAZIONE E' AFFETTA DA ERRORE",
              "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
              "TEST G=0.05",
              "      11.500000000000000",
              "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
              "       MEDIA...........M =        9.980000000000000",
              "    VARIANZA.........VAR =   6.999999999999950E-003",
              "                   E.Q.M.=   8.366600265340725E-002",
              "  E.Q.M. DELLA MEDIA.....=   3.741657386773928E-002",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "       9.980000000000000 +/-  3.741657386773928E-002",
          },
          SampleSummary{9.98, 0.00699999999999995, 0.08366600265340725, 0.03741657386773928}},
         {kLevel01,
          {11.5},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LA SEGURNTE OSSERVAZIONE E' AFFETTA DA ERRORE",
              "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
              "TEST G=0.01",
              "      11.500000000000000",
              "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
              "       MEDIA...........M =        9.980000000000000",
              "    VARIANZA.........VAR =   6.999999999999950E-003",
              "                   E.Q.M.=   8.366600265340725E-002",
              "  E.Q.M. DELLA MEDIA.....=   3.741657386773928E-002",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "       9.980000000000000 +/-  3.741657386773928E-002",
          },
          SampleSummary{9.98, 0.00699999999999995, 0.08366600265340725, 0.03741657386773928}},
     }},
    // After the smallest is removed, the new smallest is summed first: in the order
    // of the sorted sample M would be 9.976399999999998.
    {"low outlier",
     {10.27, 10.238, 9.891, 9.581, 9.902, 7.65},
     {
         {kLevel05,
          {7.65},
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
          },
          SampleSummary{9.9764, 0.0809513, 0.2845194193723866, 0.1272409525270854}},
     }},
    // At 0.01 the size-3 G lies between the levels: only 30.0 is flagged.
    {"sizes 4 and 3",
     {10.0, 10.1, 12.0, 30.0},
     {
         {kLevel05,
          {12.0, 30.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LE SEGUENTI OSSERVAZIONI SONO AFFETTE",
              "DA ERRORE GROSSOLANO AL LIVELLO",
              "DI SIGNIFICATIVITA'DEL TEST G=0.05",
              "      12.000000000000000",
              "      30.000000000000000",
              blanks(16),
              "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI",
              "PERDEREBBE DI SIGNIFICATIVITA'.",
          },
          std::nullopt},
         {kLevel01,
          {30.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LA SEGURNTE OSSERVAZIONE E' AFFETTA DA ERRORE",
              "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
              "TEST G=0.01",
              "      30.000000000000000",
              "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
              "       MEDIA...........M =       10.700000000000000",
              "    VARIANZA.........VAR =        1.270000000000000",
              "                   E.Q.M.=        1.126942766958465",
              "  E.Q.M. DELLA MEDIA.....=   6.506407098647713E-001",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "      10.700000000000000 +/-  6.506407098647713E-001",
          },
          SampleSummary{10.700000000000001, 1.2700000000000002, 1.1269427669584646, 0.6506407098647713}},
     }},
    {"size 3 flagged",
     {10.0, 10.1, 20.0},
     {
         {kLevel05,
          {20.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LA SEGUENTE OSSERVAZIONE E' AFFETTA DA ERRORE",
              "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
              "TEST G=0.05",
              "      20.000000000000000",
              blanks(18),
              "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE",
              "PERDEREBBE DI SIGNIFICATIVITA'.",
          },
          std::nullopt},
         {kLevel01,
          {20.0},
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
          },
          std::nullopt},
     }},
    {"size 3 tie, G = 1",
     {10.0, 10.1, 10.2},
     {
         {kLevel05,
          {},
          {
              blanks(27),
              "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE",
              "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI",
              "SIGNIFICATIVITA'DEL TEST G=0.05",
          },
          std::nullopt},
     }},
    // G is exactly 1.153 as a double: equality flags; 1.154 is not reached.
    {"G equal to the critical value",
     {0.0, 0.06082878825449167, 1.0},
     {
         {kLevel05,
          {1.0},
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
          },
          std::nullopt},
         {kLevel01,
          {},
          {
              blanks(29),
              "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE",
              "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI",
              "SIGNIFICATIVITA'DEL TEST G=0.01",
          },
          std::nullopt},
     }},
    // G is exactly 1.154 as a double: equality flags at level 0.01 as well.
    {"G equal to the 0.01 critical value",
     {0.0, 0.039446816547483166, 1.0},
     {
         {kLevel05,
          {1.0},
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
          },
          std::nullopt},
         {kLevel01,
          {1.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LA SEGURNTE OSSERVAZIONE E' AFFETTA DA ERRORE",
              "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
              "TEST G=0.01",
              "       1.000000000000000",
              blanks(37),
              "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE",
              "PERDEREBBE DI SIGNIFICATIVITA'.",
          },
          std::nullopt},
     }},
    {"G just below the critical value",
     {0.0, 0.0608287882545, 1.0},
     {
         {kLevel05,
          {},
          {
              blanks(27),
              "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE",
              "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI",
              "SIGNIFICATIVITA'DEL TEST G=0.05",
          },
          std::nullopt},
     }},
    {"zero spread after a purge",
     {1.0, 1.0, 1.0, 1.1},
     {
         {kLevel05,
          {1.1},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LA SEGUENTE OSSERVAZIONE E' AFFETTA DA ERRORE",
              "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
              "TEST G=0.05",
              "       1.100000000000000",
              "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
              "       MEDIA...........M =        1.000000000000000",
              "    VARIANZA.........VAR =   0.000000000000000E+000",
              "                   E.Q.M.=   0.000000000000000E+000",
              "  E.Q.M. DELLA MEDIA.....=   0.000000000000000E+000",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "       1.000000000000000 +/-  0.000000000000000E+000",
          },
          SampleSummary{1.0, 0.0, 0.0, 0.0}},
         {kLevel01,
          {1.1},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LA SEGURNTE OSSERVAZIONE E' AFFETTA DA ERRORE",
              "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
              "TEST G=0.01",
              "       1.100000000000000",
              "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
              "       MEDIA...........M =        1.000000000000000",
              "    VARIANZA.........VAR =   0.000000000000000E+000",
              "                   E.Q.M.=   0.000000000000000E+000",
              "  E.Q.M. DELLA MEDIA.....=   0.000000000000000E+000",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "       1.000000000000000 +/-  0.000000000000000E+000",
          },
          SampleSummary{1.0, 0.0, 0.0, 0.0}},
     }},
    {"zero spread",
     {3.3, 3.3, 3.3, 3.3, 3.3},
     {
         {kLevel05,
          {},
          {
              blanks(27),
              "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE",
              "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI",
              "SIGNIFICATIVITA'DEL TEST G=0.05",
          },
          std::nullopt},
     }},
    {"equal values, inexact mean",
     {0.1, 0.1, 0.1},
     {
         {kLevel01,
          {},
          {
              blanks(29),
              "NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE",
              "GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI",
              "SIGNIFICATIVITA'DEL TEST G=0.01",
          },
          std::nullopt},
     }},
    {"every test down to size 3",
     {10.0, 10.1, 20.0, 200.0, 4000.0},
     {
         {kLevel05,
          {20.0, 200.0, 4000.0},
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
          },
          std::nullopt},
         {kLevel01,
          {20.0, 200.0, 4000.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LE SEGUENTI OSSERVAZIONI SONO AFFETTE",
              "DA ERRORE GROSSOLANO AL LIVELLO",
              "DI SIGNIFICATIVITA'DEL TEST G=0.01",
              "      20.000000000000000",
              "     200.000000000000000",
              "    4000.000000000000000",
              blanks(17),
              "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI",
              "PERDEREBBE DI SIGNIFICATIVITA'.",
          },
          std::nullopt},
     }},
    // The purge uses the chosen level's table only: the size-4 G of 1.491 passes 1.492.
    {"purge at level 0.01",
     {10.0, 10.1, 20.0, 100.0, 1000.0},
     {
         {kLevel01,
          {1000.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LA SEGURNTE OSSERVAZIONE E' AFFETTA DA ERRORE",
              "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
              "TEST G=0.01",
              "    1000.000000000000000",
              "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
              "       MEDIA...........M =       35.025000000000000",
              "    VARIANZA.........VAR =     1898.335833333333000",
              "                   E.Q.M.=       43.569895952748540",
              "  E.Q.M. DELLA MEDIA.....=       21.784947976374270",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "      35.025000000000000 +/-      21.784947976374270",
          },
          SampleSummary{35.025, 1898.3358333333333, 43.56989595274854, 21.78494797637427}},
     }},
    // -5.0 lies 7.5 from M = 2.5: G 1.4998 reaches 1.463 and 1.492.
    {"mixed signs",
     {5.0, 5.1, 4.9, -5.0},
     {
         {kLevel05,
          {-5.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LA SEGUENTE OSSERVAZIONE E' AFFETTA DA ERRORE",
              "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
              "TEST G=0.05",
              "      -5.000000000000000",
              "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
              "       MEDIA...........M =        5.000000000000000",
              "    VARIANZA.........VAR =   9.999999999999929E-003",
              "                   E.Q.M.=   9.999999999999964E-002",
              "  E.Q.M. DELLA MEDIA.....=   5.773502691896237E-002",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "       5.000000000000000 +/-  5.773502691896237E-002",
          },
          SampleSummary{5.0, 0.009999999999999929, 0.09999999999999964, 0.05773502691896237}},
         {kLevel01,
          {-5.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LA SEGURNTE OSSERVAZIONE E' AFFETTA DA ERRORE",
              "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
              "TEST G=0.01",
              "      -5.000000000000000",
              "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
              "       MEDIA...........M =        5.000000000000000",
              "    VARIANZA.........VAR =   9.999999999999929E-003",
              "                   E.Q.M.=   9.999999999999964E-002",
              "  E.Q.M. DELLA MEDIA.....=   5.773502691896237E-002",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "       5.000000000000000 +/-  5.773502691896237E-002",
          },
          SampleSummary{5.0, 0.009999999999999929, 0.09999999999999964, 0.05773502691896237}},
     }},
    // An observation of 0.0 is flagged, removed, listed and counted like any other.
    {"flagged zero",
     {2.0, 2.1, 0.0, 2.05, 1.95},
     {
         {kLevel05,
          {0.0},
          {
              blanks(13),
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
          },
          SampleSummary{2.025, 0.00416666666666667, 0.0645497224367903, 0.03227486121839515}},
         {kLevel01,
          {0.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LA SEGURNTE OSSERVAZIONE E' AFFETTA DA ERRORE",
              "GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL",
              "TEST G=0.01",
              "  0.000000000000000E+000",
              "IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:",
              "       MEDIA...........M =        2.025000000000000",
              "    VARIANZA.........VAR =   4.166666666666670E-003",
              "                   E.Q.M.=   6.454972243679030E-002",
              "  E.Q.M. DELLA MEDIA.....=   3.227486121839515E-002",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "       2.025000000000000 +/-  3.227486121839515E-002",
          },
          SampleSummary{2.025, 0.00416666666666667, 0.0645497224367903, 0.03227486121839515}},
     }},
    {"flagged zero in a purged sample",
     {100.0, 10.0, 10.1, 9.9, 10.0, 0.0},
     {
         {kLevel05,
          {0.0, 100.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LE SEGUENTI OSSERVAZIONI SONO AFFETTE",
              "DA ERRORE GROSSOLANO AL LIVELLO",
              "DI SIGNIFICATIVITA'DEL TEST G=0.05",
              "  0.000000000000000E+000",
              "     100.000000000000000",
              "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI HA:",
              "       MEDIA...........M =       10.000000000000000",
              "    VARIANZA.........VAR =   6.666666666666619E-003",
              "                   E.Q.M.=   8.164965809277232E-002",
              "  E.Q.M. DELLA MEDIA.....=   4.082482904638616E-002",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "      10.000000000000000 +/-  4.082482904638616E-002",
          },
          SampleSummary{10.0, 0.006666666666666619, 0.08164965809277232, 0.04082482904638616}},
         {kLevel01,
          {0.0, 100.0},
          {
              blanks(13),
              "ATTENZIONE!!!",
              "LE SEGUENTI OSSERVAZIONI SONO AFFETTE",
              "DA ERRORE GROSSOLANO AL LIVELLO",
              "DI SIGNIFICATIVITA'DEL TEST G=0.01",
              "  0.000000000000000E+000",
              "     100.000000000000000",
              "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI HA:",
              "       MEDIA...........M =       10.000000000000000",
              "    VARIANZA.........VAR =   6.666666666666619E-003",
              "                   E.Q.M.=   8.164965809277232E-002",
              "  E.Q.M. DELLA MEDIA.....=   4.082482904638616E-002",
              "STIMA CORRETTA DELLA MISURA TEORICA VERA:",
              "      10.000000000000000 +/-  4.082482904638616E-002",
          },
          SampleSummary{10.0, 0.006666666666666619, 0.08164965809277232, 0.04082482904638616}},
     }},
};
// clang-format on

// Each sample at each level: the screen of the verdict and the report, the values
// listed, the purged sample's summary bit for bit, and the sample left sorted.
TEST(TestReport, WholeCases) {
  for (const GrossErrorCase& c : kGrossErrorCases) {
    for (const AtLevel& at : c.atLevels) {
      SCOPED_TRACE(std::string(c.what) + (at.level == kLevel01 ? " at 0.01" : " at 0.05"));
      const stats::GrossErrorTest test = testSample(c.observations, at.level);
      MemoryPort port("");
      ConsoleOut out(port);
      printTestReport(test, out);

      EXPECT_EQ(port.out(), joinLines(at.screen));

      // Listed from the value flagged last to the one flagged in the whole sample.
      std::vector<double> listed = flaggedValues(test);
      std::reverse(listed.begin(), listed.end());
      EXPECT_EQ(listed, at.listed);

      if (at.purged) {
        ASSERT_EQ(test.verdict, stats::Verdict::purged);
        const std::optional<stats::Estimate> estimate = test.estimate();
        ASSERT_TRUE(estimate.has_value());
        EXPECT_EQ(estimate->n, test.N - static_cast<std::int32_t>(at.listed.size()));
        const SampleSummary& s = estimate->summary;
        EXPECT_EQ(bits(s.M), bits(at.purged->M)) << s.M;
        EXPECT_EQ(bits(s.VAR), bits(at.purged->VAR)) << s.VAR;
        EXPECT_EQ(bits(s.EQM), bits(at.purged->EQM)) << s.EQM;
        EXPECT_EQ(bits(s.EQMM), bits(at.purged->EQMM)) << s.EQMM;
      } else {
        EXPECT_NE(test.verdict, stats::Verdict::purged);
      }

      // The sorted order is descending.
      std::vector<double> sorted;
      for (std::int32_t i = 1; i <= test.N; ++i) sorted.push_back(test.sorted[i].value);
      std::vector<double> expectedOrder = c.observations;
      std::sort(expectedOrder.begin(), expectedOrder.end(), std::greater<>());
      EXPECT_EQ(sorted, expectedOrder);
    }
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
