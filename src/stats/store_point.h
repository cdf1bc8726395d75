#pragma once

// The store points of the statistics: every result is computed in the extended format
// and rounded to double only where it is stored, and a store beyond the double range
// ends the run with the floating-point error report.

#include "console/console.h"
#include "numeric/extended.h"

namespace testg::stats {

// Narrows an extended result to the double it is stored as.
inline double store(numeric::Extended x, console::ConsoleOut& out) {
  const numeric::DoubleResult stored = numeric::toDouble(x);
  if (stored.overflow) console::reportMathError(out, console::MathCondition::overflow);
  return stored.value;
}

// A stored double, widened exactly for further arithmetic.
inline numeric::Extended widen(double stored) { return numeric::Extended::fromDouble(stored); }

// The deviation of an observation x from a mean M, |x - M|: the difference formed in
// the extended format, its absolute value stored as a double.
double deviation(double x, double M, console::ConsoleOut& out);

}  // namespace testg::stats
