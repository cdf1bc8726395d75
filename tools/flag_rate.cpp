// How often the G test flags an observation in a sample without gross errors: samples
// of N values drawn from one normal population are run through the program's own test,
// and the share of samples whose farther extreme reaches the critical value is printed
// for each size and level, with its standard error.
//
//   flag_rate [SAMPLES_PER_SIZE [SEED]]     (default 100000 samples, seed 1)

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>

#include "stats/stats.h"

namespace {

using namespace testg;

struct Flags {
  bool level05;
  bool level01;
};

// The test on the whole sample at both levels, as the program runs it.
Flags testSample(std::span<const double> values) {
  const stats::GrossErrorTest test =
      stats::runGrossErrorTest(values, stats::kLevel05, stats::computeSummary(values).summary);
  return {test.wholeReaches.at05, test.wholeReaches.at01};
}

}  // namespace

int main(int argc, char** argv) {
  const long samples = argc > 1 ? std::atol(argv[1]) : 100000;
  const unsigned long seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1;
  if (samples <= 0) {
    static_cast<void>(std::fprintf(stderr, "usage: flag_rate [SAMPLES_PER_SIZE [SEED]]\n"));
    return 2;
  }
  std::mt19937_64 generator(seed);
  // Observations of 10 m with a standard deviation of 2 cm.
  std::normal_distribution<double> observation(10.0, 0.02);

  std::printf("%ld samples per size from one normal population, seed %lu\n", samples, seed);
  std::printf("   N   flagged at 0.05        flagged at 0.01\n");
  for (const int n : {3, 4, 5, 6, 8, 10, 15, 20, 25}) {
    long flagged05 = 0;
    long flagged01 = 0;
    std::array<double, stats::kMaxSize> values{};
    for (long s = 0; s < samples; ++s) {
      for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = observation(generator);
      const Flags flags = testSample(std::span<const double>(values.data(), static_cast<std::size_t>(n)));
      flagged05 += flags.level05 ? 1 : 0;
      flagged01 += flags.level01 ? 1 : 0;
    }
    const auto share = [&](long count) { return static_cast<double>(count) / static_cast<double>(samples); };
    const auto error = [&](long count) {
      return std::sqrt(share(count) * (1.0 - share(count)) / static_cast<double>(samples));
    };
    std::printf("  %2d   %.4f +/- %.4f      %.4f +/- %.4f\n", n, share(flagged05), error(flagged05),
                share(flagged01), error(flagged01));
  }
  return 0;
}
