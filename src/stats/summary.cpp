#include <cstddef>
#include <cstdint>

#include "numeric/extended.h"
#include "stats/stats.h"
#include "stats/store_point.h"

namespace testg::stats {

using console::ConsoleOut;
using numeric::Extended;

// Six steps, each operation in the extended format; S, M, Q, VAR, E.Q.M. and E.Q.M.M.
// are stored as doubles where they are named, and nothing else is. These store points
// decide the last bits that the reports print and that the test compares.
SampleSummary computeSummary(std::span<const double> values, ConsoleOut& out) {
  const auto n = static_cast<std::int32_t>(values.size());
  SampleSummary result;

  // 1. Sum, each partial sum stored: x1 + x2, then xi + S.
  double S = store(widen(values[0]) + widen(values[1]), out);
  for (std::size_t i = 2; i < values.size(); ++i) S = store(widen(values[i]) + widen(S), out);

  // 2. Mean.
  result.M = store(widen(S) / Extended::fromInt(n), out);

  // 3. Sum of squared differences: the difference and its square stay extended, only
  //    each partial sum Q is stored.
  const Extended M = widen(result.M);
  const auto squaredDifference = [&M](double x) {
    const Extended d = widen(x) - M;
    return d * d;
  };
  double Q = store(squaredDifference(values[0]), out);
  for (std::size_t i = 1; i < values.size(); ++i) Q = store(squaredDifference(values[i]) + widen(Q), out);

  // 4. Variance, the divisor n - 1 formed as an integer.
  result.VAR = store(widen(Q) / Extended::fromInt(n - 1), out);

  // 5. E.Q.M. from the stored variance.
  result.EQM = store(sqrt(widen(result.VAR)), out);

  // 6. E.Q.M.M., dividing by the square root of n kept extended.
  result.EQMM = store(widen(result.EQM) / sqrt(Extended::fromInt(n)), out);
  return result;
}

void printSummaryReport(const SampleSummary& summary, ConsoleOut& out) {
  out.writeRecord({"               MEDIA...........M = ", summary.M});
  out.writeRecord({"            VARIANZA.........VAR = ", summary.VAR});
  out.writeRecord({"ERRORE QUADRATICO MEDIO....E.Q.M.= ", summary.EQM});
  out.writeRecord({"E.Q.M. DELLA MEDIA.......E.Q.M.M.= ", summary.EQMM});
  out.writeRecord({console::OutputItem::blanks(40)});
  out.writeRecord({"STIMA DELLA MISURA TEORICA VERA:"});
  out.writeRecord({summary.M, " +/-", summary.EQMM});
}

}  // namespace testg::stats
