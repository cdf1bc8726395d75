#pragma once

#include <cstdint>

namespace testg::numeric {

// Exact decimal to double for typed reals: `digits` (an integer of at most 18 decimal
// digits) times ten to the power `exponent`, the exponent first limited to -346..314.
// The exact product is rounded once to a 64-bit significand, to nearest, ties to even,
// and that value once to the nearest double (subnormals and zero included). A 64-bit
// value above the largest double is an overflow, even where rounding it to 53 bits
// would give the largest double. A zero result is always positive zero.
struct DecimalResult {
  double value;
  bool overflow;
};
DecimalResult decimalToDouble(std::uint64_t digits, std::int32_t exponent);

}  // namespace testg::numeric
