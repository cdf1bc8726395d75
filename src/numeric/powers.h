#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace testg::numeric {

// Whether Base^0 to Base^(count − 1) are all exact in a word.
constexpr bool powersFitInWord(std::uint64_t base, std::size_t count) {
  std::uint64_t power = 1;
  for (std::size_t i = 1; i < count; ++i) {
    if (power > UINT64_MAX / base) return false;
    power *= base;
  }
  return true;
}

// Base^0 to Base^(Count − 1).
template <std::uint64_t Base, std::size_t Count>
constexpr std::array<std::uint64_t, Count> powersOf() {
  static_assert(Base >= 2 && powersFitInWord(Base, Count), "every power must be exact in a word");
  std::array<std::uint64_t, Count> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= Base;  // the power after the last may wrap; it is never stored
  }
  return powers;
}

}  // namespace testg::numeric
