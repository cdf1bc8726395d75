#pragma once

// The store points of the statistics: every result is computed in the extended format
// and rounded to double only where it is stored. A store beyond the double range is
// remembered as a condition, for the caller to act on.

#include "numeric/extended.h"

namespace testg::stats {

// The stores of one computation: each narrows an extended result to the double it is
// stored as, and the first that leaves the double range is remembered.
class StorePoints {
 public:
  double store(numeric::Extended x) {
    const numeric::DoubleResult stored = numeric::toDouble(x);
    if (stored.overflow) overflowed();
    return stored.value;
  }
  [[nodiscard]] bool overflow() const { return overflow_; }

 private:
  [[gnu::cold, gnu::noinline]] void overflowed() { overflow_ = true; }

  bool overflow_ = false;
};

// A stored double, widened exactly for further arithmetic.
inline numeric::Extended widen(double stored) { return numeric::Extended::fromDouble(stored); }

// The deviation of an observation x from a mean M, |x - M|: the difference formed in
// the extended format, its absolute value stored as a double.
double deviation(double x, double M, StorePoints& stores);

}  // namespace testg::stats
