#include <cstddef>
#include <cstdint>

#include "numeric/extended.h"
#include "stats/stats.h"
#include "stats/store_point.h"

namespace testg::stats {

using numeric::Extended;

// Six steps, each operation in the extended format; S, M, Q, VAR, E.Q.M. and E.Q.M.M.
// are stored as doubles where they are named, and nothing else is. These store points
// decide the last bits that the reports print and that the test compares.
SummaryResult computeSummary(std::span<const double> values) {
  const auto n = static_cast<std::int32_t>(values.size());
  StorePoints stores;
  SampleSummary result;

  // 1. Sum, each partial sum stored: x1 + x2, then xi + S.
  double S = stores.store(widen(values[0]) + widen(values[1]));
  for (std::size_t i = 2; i < values.size(); ++i) S = stores.store(widen(values[i]) + widen(S));

  // 2. Mean.
  result.M = stores.store(widen(S) / Extended::fromInt(n));

  // 3. Sum of squared differences: the difference and its square stay extended, only
  //    each partial sum Q is stored.
  const Extended M = widen(result.M);
  const auto squaredDifference = [&M](double x) {
    const Extended d = widen(x) - M;
    return d * d;
  };
  double Q = stores.store(squaredDifference(values[0]));
  for (std::size_t i = 1; i < values.size(); ++i) Q = stores.store(squaredDifference(values[i]) + widen(Q));

  // 4. Variance, the divisor n - 1 formed as an integer.
  result.VAR = stores.store(widen(Q) / Extended::fromInt(n - 1));

  // 5. E.Q.M. from the stored variance.
  result.EQM = stores.store(sqrt(widen(result.VAR)));

  // 6. E.Q.M.M., dividing by the square root of n kept extended.
  result.EQMM = stores.store(widen(result.EQM) / sqrt(Extended::fromInt(n)));
  return {result, stores.overflow()};
}

}  // namespace testg::stats
