// Start-up cost of the generated assets: every sprite of the library and
// every synthesised clip, each beside a baseline measured in the same run
// (filling and clearing one 1080x1920 frame buffer), printed as a ratio so
// the figure means the same on a faster or slower machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "content/art/sprite_library.h"
#include "content/sound/sound_library.h"

namespace {

void BM_Baseline_FillAndClearFrame(benchmark::State& state) {
  std::vector<uint32_t> frame(1080 * 1920);
  for (auto _ : state) {
    std::fill(frame.begin(), frame.end(), 0xFF201008u);
    benchmark::DoNotOptimize(frame.data());
    std::fill(frame.begin(), frame.end(), 0u);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Baseline_FillAndClearFrame)->Unit(benchmark::kMillisecond);

void BM_GenerateAllSprites(benchmark::State& state) {
  uint64_t seed = 1;
  for (auto _ : state) {
    orbit::SpriteLibrary library(seed++);
    library.generate_all();
    benchmark::DoNotOptimize(library.find("house_ad"));
  }
}
BENCHMARK(BM_GenerateAllSprites)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SynthesiseAllClips(benchmark::State& state) {
  for (auto _ : state) {
    orbit::SoundLibrary sounds;
    benchmark::DoNotOptimize(sounds.find("finale"));
  }
}
BENCHMARK(BM_SynthesiseAllClips)->Unit(benchmark::kMillisecond);

// Keeps each run's mean time so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration)
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void print_ratios() const {
    auto base = times_.find("BM_Baseline_FillAndClearFrame");
    if (base == times_.end() || base->second <= 0) return;
    for (const auto& [name, time] : times_) {
      if (name == base->first) continue;
      std::printf("%-28s %9.2f ms = %7.1f x baseline (fill+clear 1080x1920: %.3f ms)\n",
                  name.c_str(), time, time / base->second, base->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
