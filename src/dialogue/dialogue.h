#pragma once

#include <cstdint>

#include "console/port.h"
#include "stats/stats.h"

namespace testg::dialogue {

// All working storage of one run; value-initialised (all zero) when the run starts.
struct RunState {
  std::int32_t N = 0;
  stats::Sample sample{};
  stats::SignificanceLevel level = 0.0F;
  std::int32_t answer = 0;
  stats::SummaryTable summaries{};
  stats::CriticalValueTables criticalValues{};
  stats::TestStorage test{};
};

// Runs cycles until the operator declines another sample, then ends the run.
[[noreturn]] void runDialogue();
// The same against a given platform port (tests and the fuzzing harness).
[[noreturn]] void runDialogue(console::Port& port);

// Clears what a cycle used, before the closing question.
void resetCycle(RunState& state);

}  // namespace testg::dialogue
