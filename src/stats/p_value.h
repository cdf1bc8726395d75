#pragma once

// The p-value of the G test from the angle of Student's t, for the tests: the statistic
// G enters only through cos²(theta) and sin(theta), so that the tests can also reach
// values of cos²(theta) smaller than any double G gives.

#include <cstdint>

#include "numeric/extended.h"

namespace testg::stats::detail {

// min(1, n × P(T > t)) for T with n − 2 degrees of freedom, where tan(theta) = t /
// sqrt(n − 2), given cos2 = cos²(theta) in (0, 1] and sin = sin(theta) in [0, 1).
numeric::Extended pValueAtAngle(std::int32_t n, numeric::Extended cos2, numeric::Extended sin);

}  // namespace testg::stats::detail
