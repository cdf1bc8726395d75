#include "dialogue/reports.h"

#include <cstdint>
#include <optional>
#include <span>

namespace testg::dialogue {

using console::ConsoleOut;
using console::OutputItem;
using stats::GrossErrorTest;

namespace {

// The lines of one block, level 0.05 beside level 0.01, as the screen shows them.
struct LevelLine {
  OutputItem at05;
  OutputItem at01;
};

void writeLines(std::span<const LevelLine> lines, bool at01, ConsoleOut& out) {
  for (const LevelLine& line : lines) out.writeRecord({at01 ? line.at01 : line.at05});
}

// The verdict block of the chosen level and the list of flagged values.
void printVerdict(const GrossErrorTest& test, ConsoleOut& out) {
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

  if (test.verdict == stats::Verdict::noneFlagged) {
    writeLines(kNoObservation, test.at01, out);
    return;
  }
  writeLines(kWarning, test.at01, out);
  writeLines(test.flaggedCount == 1 ? std::span<const LevelLine>(kOneFlagged)
                                    : std::span<const LevelLine>(kSeveralFlagged),
             test.at01, out);
  // From the smallest sample tested to the whole sample: the value flagged last first.
  for (std::int32_t i = test.flaggedCount; i >= 1; --i) out.writeRecord({test.flagged[i].value});
}

// After a warning verdict: the corrected estimate, or that the purged sample would lose
// significance.
void printPurgedReport(const GrossErrorTest& test, ConsoleOut& out) {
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

  const bool one = test.flaggedCount == 1;
  const std::optional<stats::Estimate> estimate = test.estimate();
  if (!estimate) {
    writeLines(one ? std::span<const LevelLine>(kOneLost) : std::span<const LevelLine>(kSeveralLost),
               test.at01, out);
    return;
  }
  // The corrected estimate, the same at both levels.
  const stats::SampleSummary& purged = estimate->summary;
  out.writeRecord({one ? OutputItem("IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:")
                       : OutputItem("IL CAMPIONE EPURATO DEI SUDDETTI ERRORI HA:")});
  out.writeRecord({"       MEDIA...........M = ", purged.M});
  out.writeRecord({"    VARIANZA.........VAR = ", purged.VAR});
  out.writeRecord({"                   E.Q.M.= ", purged.EQM});
  out.writeRecord({"  E.Q.M. DELLA MEDIA.....= ", purged.EQMM});
  out.writeRecord({"STIMA CORRETTA DELLA MISURA TEORICA VERA:"});
  out.writeRecord({purged.M, " +/-", purged.EQMM});
}

}  // namespace

void printSummaryReport(const stats::SampleSummary& summary, ConsoleOut& out) {
  out.writeRecord({"               MEDIA...........M = ", summary.M});
  out.writeRecord({"            VARIANZA.........VAR = ", summary.VAR});
  out.writeRecord({"ERRORE QUADRATICO MEDIO....E.Q.M.= ", summary.EQM});
  out.writeRecord({"E.Q.M. DELLA MEDIA.......E.Q.M.M.= ", summary.EQMM});
  out.writeRecord({OutputItem::blanks(40)});
  out.writeRecord({"STIMA DELLA MISURA TEORICA VERA:"});
  out.writeRecord({summary.M, " +/-", summary.EQMM});
}

void printTestReport(const GrossErrorTest& test, ConsoleOut& out) {
  printVerdict(test, out);
  if (test.verdict != stats::Verdict::noneFlagged) printPurgedReport(test, out);
}

}  // namespace testg::dialogue
