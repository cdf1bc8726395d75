#pragma once

// The exit statuses of a run, each the program's own: the entry point's, the record's
// and those of the ends of a run.

namespace testg::console::exit_status {

// The closing question answered with an integer other than 1; also after --help or
// --version.
inline constexpr int kNormal = 0;
// A value that could not be read, the end of input, a console failure: a report with an
// F code.
inline constexpr int kStatementFailure = 1;
// A wrong argument, or a record file refused: the dialogue did not start.
inline constexpr int kUsageError = 2;
// As kNormal, but the record lacks at least one of the run's cycles.
inline constexpr int kRecordLost = 3;
// The reports M6101, M6103 and M6104 of the statistics.
inline constexpr int kMathInvalid = 129;
inline constexpr int kMathDivideByZero = 131;
inline constexpr int kMathOverflow = 132;

}  // namespace testg::console::exit_status
