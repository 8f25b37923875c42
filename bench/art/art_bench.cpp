// Start-up cost of the generated assets: every sprite of the library and
// every synthesised clip, each beside a baseline measured in the same run
// (filling and clearing one 1080x1920 frame buffer), printed as a ratio so
// the figure means the same on a faster or slower machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "content/art/sprite_library.h"
#include "content/sound/sound_library.h"
#include "support/ratio_reporter.h"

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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  orbit::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  const double base = reporter.seconds("BM_Baseline_FillAndClearFrame");
  if (base > 0) std::printf("baseline (fill+clear 1080x1920): %.3f ms\n", base * 1e3);
  reporter.print_ratio("all sprites / baseline", "BM_GenerateAllSprites/min_time:2.000",
                       "BM_Baseline_FillAndClearFrame");
  reporter.print_ratio("all clips / baseline", "BM_SynthesiseAllClips",
                       "BM_Baseline_FillAndClearFrame");
  benchmark::Shutdown();
  return 0;
}
