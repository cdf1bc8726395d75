#pragma once

// Functions beyond the basic operations, in the same exact arithmetic: each is formed
// from Extended operations (or from integers) only, so every host gives the same bits.

#include <cstdint>

#include "numeric/extended.h"

namespace testg::numeric {

// pi rounded to nearest in the extended format.
Extended pi();

// The arctangent of y, in [-pi/2, pi/2]; atan(±infinity) is ±pi/2 and a NaN stays a
// NaN. Within a few units in the last place of the 64-bit significand.
Extended atan(Extended y);

// whole − scale × g², its exact value rounded once to nearest, ties to even, for
// 1 ≤ whole < 2^32, 1 ≤ scale < 2^16 and g finite. The square of a double has at most
// 106 significant bits, so the difference is formed exactly in integers however
// closely scale × g² approaches whole. An infinite g gives −infinity, a NaN a NaN.
Extended squareDeficit(std::uint32_t whole, std::uint32_t scale, double g);

}  // namespace testg::numeric
