#pragma once

// SplitMix64: a small generator whose sequence is fixed by its definition, so that a
// seed gives the same output on every machine (the standard library's distributions
// differ between implementations). `Random` draws from it the few shapes that the
// session generator and the tests' seeded streams need.

#include <array>
#include <cstddef>
#include <cstdint>

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
  }

 private:
  std::uint64_t state_;
};

class Random {
 public:
  explicit Random(std::uint64_t seed) : generator_(seed) {}
  std::uint64_t next() { return generator_.next(); }
  // A whole number from low to high, both included.
  std::int64_t range(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
  bool chance(int percent) { return range(1, 100) <= percent; }
  // 0 <= result < 1, from the top 53 bits of one draw.
  double uniform() { return static_cast<double>(next() >> 11U) * 0x1.0p-53; }
  template <typename T, std::size_t n>
  const T& pick(const std::array<T, n>& items) {
    return items[static_cast<std::size_t>(range(0, n - 1))];
  }

 private:
  SplitMix64 generator_;
};
