#pragma once

// The reports of a cycle's results, rendered from what the statistics computed: the
// first summary report, and the test's verdict with the purged-sample report.

#include "console/console.h"
#include "stats/stats.h"

namespace testg::dialogue {

// The first summary report: seven lines.
void printSummaryReport(const stats::SampleSummary& summary, console::ConsoleOut& out);

// The verdict at the chosen level with the list of flagged values and, when something
// was flagged, the purged-sample report.
void printTestReport(const stats::GrossErrorTest& test, console::ConsoleOut& out);

}  // namespace testg::dialogue
