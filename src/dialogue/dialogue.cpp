/*
 * Drives a statistical test for gross errors as an operator dialogue of prompts, reports and a
 * closing question, in cycles that repeat while the answer is 1. One RunState passes by reference
 * through the prompt functions, which fill it in order: the size, then the observations that the
 * size counts, then the level. Each reader falls back on the value already in the state when a
 * null value comes in, so what is cleared, and when, decides what an empty answer means. The
 * computed results go to the console reports and to the record file.
 */
#include "dialogue/dialogue.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "console/console.h"
#include "console/exit_status.h"
#include "console/posix_port.h"
#include "dialogue/record_file.h"
#include "dialogue/reports.h"

namespace testg::dialogue {
namespace {

using console::ConsoleIn;
using console::ConsoleOut;
using console::OutputItem;

// The title banner: 26 lines of 56 characters, the frame between blank lines.
constexpr std::size_t kBannerWidth = 56;
// With the 13 framed lines this makes the banner's 26: 6 + 13 + 7.
constexpr int kBlankLinesAboveFrame = 6;
constexpr int kBlankLinesBelowFrame = 7;

void writeBanner(ConsoleOut& out) {
  static constexpr const char* kFramed[] = {
      "   / / / / / / / / / / / / / / / / / / / / / / / / / / /",
      "   /                                                   /",
      "   /     UNIVERSITA' DEGLI STUDI DELLA QUERDIMOSA      /",
      "   /             FACOLTA' DI INGEGNERIA                /",
      "   /                       //////                      /",
      "   / CORSO DI TOPOGRAFIA DOCENTE: PROF.ING.T.GARBOVELI /",
      "   /      STUDENTI:  ZE MORVA ELTIO - OSTRAN FELMI     /",
      "   /                       //////                      /",
      "   / TEST STATISTICO PER UNA VERIFICA CIRCA L'ASSENZA  /",
      "   /   DI ERRORI GROSSOLANI DI MEDIA ENTITA'IN UNA     /",
      "   /   SERIE DI OSSERVAZIONI ESEGUITE DIRETTAMENTE     /",
      "   /                                                   /",
      "   / / / / / / / / / / / / / / / / / / / / / / / / / / /",
  };
  for (int line = 1; line <= kBlankLinesAboveFrame; ++line)
    out.writeRecord({OutputItem::blanks(kBannerWidth)});
  for (const char* text : kFramed) out.writeRecord({OutputItem::text(text)});
  for (int line = 1; line <= kBlankLinesBelowFrame; ++line)
    out.writeRecord({OutputItem::blanks(kBannerWidth)});
}

// Asks for the sample size until it lies within 3 to 25. N is not cleared between
// attempts: a null value leaves the rejected size in place.
void readSampleSize(RunState& state, ConsoleOut& out, ConsoleIn& in) {
  out.writeRecord({"DIGITARE LA TAGLIA DEL CAMPIONE...."});
  // At the first prompt of a cycle N is 0, so a null value falls below the minimum and enters the
  // loop.
  state.N = in.readInteger().value_or(state.N);
  while (state.N > stats::kMaxSize || state.N < stats::kMinSize) {
    out.writeRecord({OutputItem::blanks(13)});
    out.writeRecord({"ATTENZIONE!!!"});
    if (state.N > stats::kMaxSize) {
      out.writeRecord({"CAMPIONE NON SUPPORTATO!"});
      out.writeRecord({"LA TAGLIA (N) E'TROPPO GRANDE."});
      out.writeRecord({"RIDURNE LA DIMENSIONE (N<26)."});
    } else {
      out.writeRecord({"CAMPIONE NON SIGNIFICATIVO!"});
      out.writeRecord({"LA TAGLIA (N) E'TROPPO PICCOLA."});
      out.writeRecord({"AUMENTARNE LA DIMENSIONE (N>2)."});
    }
    out.writeRecord({OutputItem::blanks(37)});
    out.writeRecord({"DIGITARE LA TAGLIA DEL NUOVO CAMPIONE...."});
    // After a rejected 30, a null value keeps 30 and brings the "too large" message again.
    state.N = in.readInteger().value_or(state.N);
  }
}

void readObservations(RunState& state, ConsoleOut& out, ConsoleIn& in) {
  out.writeRecord({OutputItem::blanks(39)});
  out.writeRecord({"DIGITARE IN FORMATO COLONNA I RISULTATI"});
  out.writeRecord({"DELLE OSSERVAZIONI...."});
  // Indices run from 1 to N, which readSampleSize has already bounded. A null value leaves the
  // element at the 0 it holds since the cycle began, and it counts as an observation.
  for (std::int32_t i = 1; i <= state.N; ++i) state.sample[i] = in.readDouble().value_or(state.sample[i]);
  out.writeRecord({"CAMPIONE DI", state.N, "       ELEMENTI IN MEMORIA.  -OK-"});
  out.writeRecord({OutputItem::blanks(26)});
}

// The level is accepted only when it equals, as a single, the single 0.01 or 0.05.
void readLevel(RunState& state, ConsoleOut& out, ConsoleIn& in) {
  out.writeRecord({OutputItem::blanks(43)});
  out.writeRecord({"DIGITARE IL LIVELLO DI SIGNIFICATIVITA'DEL"});
  out.writeRecord({"TEST (0.01 OPPURE 0.05)...."});
  state.level = in.readSingle().value_or(state.level);
  while (state.level != stats::kLevel01 && state.level != stats::kLevel05) {
    out.writeRecord({OutputItem::blanks(23)});
    out.writeRecord({"ATTENZIONE!!!"});
    out.writeRecord({"IL LIVELLO DI SIGNIFICATIVITA'DEL TEST G=", state.level});
    out.writeRecord({"NON E'VALIDO."});
    // Cleared only after the message has shown it. A null value at the next prompt then gives 0,
    // which is refused in turn, unlike the sample size, which keeps the rejected number.
    state.level = 0.0F;
    out.writeRecord({OutputItem::blanks(39)});
    out.writeRecord({"RIPROVARE CON UNO DEI VALORI CONSENTITI"});
    out.writeRecord({"                     (0.01 OPPURE 0.05)...."});
    state.level = in.readSingle().value_or(state.level);
  }
}

// The closing question; the answer keeps its value from the cycle before when the
// operator gives a null value.
void askForAnotherSample(RunState& state, ConsoleOut& out, ConsoleIn& in) {
  out.writeRecord({OutputItem::blanks(15)});
  out.writeRecord({"IL TEST E'TERMINATO."});
  out.writeRecord({OutputItem::blanks(15)});
  out.writeRecord({"ALTRO CAMPIONE DA TESTARE ?"});
  out.writeRecord({"RISPONDERE CON:"});
  out.writeRecord({"                  1......PER RIAVVIARE"});
  out.writeRecord({"                  0......PER USCIRE"});
  // A null value in the first cycle leaves 0 and ends the run; in a later cycle it leaves the 1
  // that started that cycle, and another follows. Any number but 1 ends the run.
  state.answer = in.readInteger().value_or(state.answer);
  out.writeRecord({OutputItem::blanks(36)});
}

}  // namespace

// Members not named here take their default initializers, so a field added to RunState is cleared
// too unless it is listed beside the answer.
void resetCycle(RunState& state) { state = RunState{.answer = state.answer}; }

void runDialogue(const char* recordPath) {
  console::PosixPort port;
  runDialogue(port, recordPath);
}

void runDialogue(console::Port& port, const char* recordPath) {
  RecordFile record(port);
  if (recordPath != nullptr) {
    if (const std::optional<std::string> refused = record.open(recordPath)) {
      // Reported on standard error before any banner is written; exit does not return, so the
      // dialogue is never reached.
      port.writeError(*refused);
      port.exit(console::exit_status::kUsageError);
    }
  }
  ConsoleOut out(port);
  ConsoleIn in(out);
  RunState state{};
  // Kept outside RunState, so that resetCycle does not restart the numbering of the records.
  std::int32_t cycle = 0;
  do {
    ++cycle;
    writeBanner(out);
    readSampleSize(state, out, in);
    readObservations(state, out, in);

    // A store beyond the double range ends the run before the report it would have
    // reached.
    const std::span<const double> observations = state.sample.first(state.N);
    const stats::SummaryResult whole = stats::computeSummary(observations);
    if (whole.overflow) console::reportMathError(out, console::MathCondition::overflow);
    printSummaryReport(whole.summary, out);

    readLevel(state, out, in);
    const stats::GrossErrorTest test = stats::runGrossErrorTest(observations, state.level, whole.summary);
    // Checked before the report and the append, so a cycle that overflows here leaves no record.
    if (test.overflow) console::reportMathError(out, console::MathCondition::overflow);
    printTestReport(test, out);
    // A failed append does not stop the dialogue: the message goes to standard error, and endRun
    // is given record.lost() at the end.
    if (const std::optional<std::string> failed = record.append(cycle, test)) port.writeError(*failed);
    resetCycle(state);
    askForAnotherSample(state, out, in);
  } while (state.answer == 1);
  console::endRun(out, record.lost());
}

}  // namespace testg::dialogue
