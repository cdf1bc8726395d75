// Writes a session of many cycles, the same for the same seed on every machine: sizes
// 3 to 25, values of several magnitudes and forms, both levels, some gross errors to
// purge, now and then a rejected size or level; 1 between cycles, 0 at the end.
//
//   make_session CYCLES [SEED] > session.in

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "split_mix64.h"

namespace {

// Draws from SplitMix64, so a seed gives the same session everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : generator_(seed) {}
  std::uint64_t next() { return generator_.next(); }
  // 0 <= result < 1, from the top 53 bits.
  double uniform() { return static_cast<double>(next() >> 11U) * 0x1.0p-53; }
  // lo <= result <= hi.
  int between(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool chance(double p) { return uniform() < p; }

 private:
  SplitMix64 generator_;
};

void line(std::string& out, const char* text) {
  out += text;
  out += '\n';
}

void number(std::string& out, double value, std::chars_format format, int precision) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, format, precision);
  if (result.ec != std::errc{}) std::abort();
  std::string text(digits, result.ptr);
  if (format == std::chars_format::scientific) {
    for (char& c : text) {
      if (c == 'e') c = 'E';
    }
  }
  out += text;
  out += '\n';
}

void observation(std::string& out, Random& random, double value, int decimals) {
  if (random.chance(0.1)) {
    number(out, value, std::chars_format::scientific, decimals + 2);
  } else if (random.chance(0.05)) {
    out += "  ";  // leading blanks
    number(out, value, std::chars_format::fixed, decimals);
  } else {
    number(out, value, std::chars_format::fixed, decimals);
  }
}

void cycle(std::string& out, Random& random) {
  const int n = random.between(3, 25);
  if (random.chance(0.03)) line(out, random.chance(0.5) ? "30" : "2");
  number(out, n, std::chars_format::fixed, 0);

  static constexpr double kMagnitudes[] = {0.1, 1.0, 10.0, 100.0, 1000.0, 10000.0};
  const double base = kMagnitudes[random.between(0, 5)] * (1.0 + random.uniform());
  const double spread = base * 1e-3 * (1.0 + random.uniform());
  const int decimals = random.between(2, 6);
  // About a third of the samples carry one or two gross errors.
  const int gross = random.chance(0.33) ? random.between(1, 2) : 0;
  for (int i = 0; i < n; ++i) {
    double value = base + spread * (2.0 * random.uniform() - 1.0);
    if (i < gross) value += spread * (random.chance(0.5) ? 1.0 : -1.0) * (8.0 + 8.0 * random.uniform());
    observation(out, random, value, decimals);
  }

  if (random.chance(0.03)) line(out, "0.1");
  line(out, random.chance(0.5) ? "0.05" : "0.01");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: make_session CYCLES [SEED]\n", stderr);
    return 2;
  }
  const long cycles = std::strtol(argv[1], nullptr, 10);
  const std::uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
  if (cycles < 1) {
    std::fputs("make_session: CYCLES must be at least 1\n", stderr);
    return 2;
  }
  Random random(seed);
  std::string out;
  for (long c = 1; c <= cycles; ++c) {
    cycle(out, random);
    line(out, c < cycles ? "1" : "0");
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
