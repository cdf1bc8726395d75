#pragma once

#include <cstdint>

#include "console/port.h"
#include "stats/stats.h"

namespace testg::dialogue {

// What the dialogue keeps from prompt to prompt; all zero when the run starts, and
// again for each new cycle but the answer (resetCycle).
struct RunState {
  std::int32_t N = 0;
  stats::Sample sample{};
  stats::SignificanceLevel level = 0.0F;
  std::int32_t answer = 0;
};

// Runs cycles until the operator declines another sample, then ends the run. With
// `recordPath`, every completed cycle is appended to that file as a record; a file that
// cannot be opened ends the run before the dialogue starts (status 2).
[[noreturn]] void runDialogue(const char* recordPath = nullptr);
// The same against a given platform port (tests and the fuzzing harness).
[[noreturn]] void runDialogue(console::Port& port, const char* recordPath = nullptr);

// Clears what a cycle used, before the closing question: the state of a new run, with
// the answer kept.
void resetCycle(RunState& state);

}  // namespace testg::dialogue
