// Google Benchmark figures for the hot routines of one cycle at the largest sample
// size, N = 25: the summary of a sample, the whole G test with its reports, the p-values
// of its steps, and the reading of the 25 observations.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/console.h"
#include "console/memory_port.h"
#include "dialogue/reports.h"
#include "stats/stats.h"

namespace {

using testg::console::ConsoleIn;
using testg::console::ConsoleOut;
using testg::console::MemoryPort;
namespace stats = testg::stats;

constexpr std::int32_t kN = stats::kMaxSize;

// 25 observations of a distance near 152.4 m, as typed; with `gross` set, the first two
// carry gross errors that the test flags and purges.
stats::Sample makeSample(bool gross) {
  stats::Sample sample{};
  for (std::int32_t i = 1; i <= kN; ++i) {
    sample[i] = 152.4 + 0.001 * static_cast<double>((i * 7) % 11) - 0.005;
  }
  if (gross) {
    sample[1] = 152.61;
    sample[2] = 152.19;
  }
  return sample;
}

std::span<const double> observations(const stats::Sample& sample) { return sample.first(kN); }

void BM_computeSummary(benchmark::State& state) {
  const stats::Sample sample = makeSample(false);
  for (auto _ : state) {
    stats::SummaryResult summary = stats::computeSummary(observations(sample));
    benchmark::DoNotOptimize(summary);
  }
}
BENCHMARK(BM_computeSummary);

// The whole test on the sample as the dialogue hands it over, with its report.
void BM_runGrossErrorTest(benchmark::State& state) {
  const bool gross = state.range(0) != 0;
  const stats::Sample typed = makeSample(gross);
  const stats::SampleSummary whole = stats::computeSummary(observations(typed)).summary;

  std::size_t bytes = 0;
  for (auto _ : state) {
    MemoryPort port("");
    ConsoleOut out(port);
    const stats::GrossErrorTest test = stats::runGrossErrorTest(observations(typed), stats::kLevel05, whole);
    testg::dialogue::printTestReport(test, out);
    bytes = port.out().size();
    benchmark::DoNotOptimize(test);
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_runGrossErrorTest)->ArgName("gross")->Arg(0)->Arg(1);

// The p-values of every step of that test, as the record asks for them.
void BM_pValues(benchmark::State& state) {
  const bool gross = state.range(0) != 0;
  const stats::Sample typed = makeSample(gross);
  const stats::SampleSummary whole = stats::computeSummary(observations(typed)).summary;
  const stats::GrossErrorTest test = stats::runGrossErrorTest(observations(typed), stats::kLevel05, whole);
  for (auto _ : state) {
    for (std::int32_t i = 1; i <= test.stepCount; ++i) {
      const std::optional<stats::PValue> p = test.steps[i].p();
      benchmark::DoNotOptimize(p);
    }
  }
  state.counters["steps"] = static_cast<double>(test.stepCount);
}
BENCHMARK(BM_pValues)->ArgName("gross")->Arg(0)->Arg(1);

// One sample's worth of input statements: 25 readDouble, each from its own line.
void BM_readDouble(benchmark::State& state) {
  std::string input;
  const stats::Sample sample = makeSample(true);
  for (std::int32_t i = 1; i <= kN; ++i) input += std::to_string(sample[i]) + "\n";
  for (auto _ : state) {
    MemoryPort port(input);
    ConsoleOut out(port);
    ConsoleIn in(out);
    stats::Sample read{};
    for (std::int32_t i = 1; i <= kN; ++i) read[i] = in.readDouble().value_or(read[i]);
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_readDouble);

}  // namespace

BENCHMARK_MAIN();
