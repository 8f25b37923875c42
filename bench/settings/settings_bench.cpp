// What stored settings cost a frame: the endless bot plays the shipped scene
// over a settings file on disk, once with only the game's own stores (a
// landing past the best) and once storing three more values every frame,
// what such a landing stores, in every frame rather than once a second. The
// file is written on the writer's thread, so the two should cost the same.
// For comparison: the same three stores every frame into a store that keeps
// values in memory only, and into the file waiting for the disk inside every
// frame, as a store written on the frame's own thread would.
//
// These frames run thousands of times faster than real time, so the writer
// is busy without a pause in both file runs; that is what the memory-only
// run shows beside them (run it on two cores: make bench does).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content/level_table.h"
#include "endless_autopilot/endless_autopilot.h"
#include "headless/headless_runtime.h"
#include "registry/game_types.h"
#include "storage/stored_keys.h"
#include "support/ratio_reporter.h"

namespace {

using namespace orbit;

enum class Stores { none, in_memory, every_frame, every_frame_waiting };

void play(benchmark::State& state, Stores stores) {
  std::string name = (std::filesystem::temp_directory_path() / "orbit_bench_XXXXXX").string();
  if (!mkdtemp(name.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    RuntimeOptions options;
    options.register_types = register_game_types;
    if (stores != Stores::in_memory) options.data_dir = name;
    HeadlessRuntime runtime(
        std::move(options),
        SceneCatalog::of({{"EdlessModeGameplay", std::filesystem::path(ORBIT_SCENES_DIR) /
                                                     "endless/EdlessModeGameplay.json"}}));
    if (!runtime.game().load("EdlessModeGameplay")) {
      state.SkipWithError("the endless scene failed to load");
      return;
    }
    EndlessAutopilot bot(runtime);
    SettingsStore& settings = runtime.settings();
    int32_t n = 0;
    for (auto _ : state) {
      if (stores != Stores::none) {
        ++n;
        settings.set_int(keys::edless_record, n);
        settings.set_int(keys::edless_record_pending, n & 1);
        settings.set_float(keys::level_record(n % level_table::kLevelCount), float(n) * 0.1f);
      }
      bot.play_frame();
      if (stores == Stores::every_frame_waiting) settings.flush();
    }
  }
  std::filesystem::remove_all(name);
}

void BM_NoStores(benchmark::State& state) {
  play(state, Stores::none);
}
void BM_StoresInMemory(benchmark::State& state) {
  play(state, Stores::in_memory);
}
void BM_Stores(benchmark::State& state) {
  play(state, Stores::every_frame);
}
void BM_StoresWaited(benchmark::State& state) {
  play(state, Stores::every_frame_waiting);
}
BENCHMARK(BM_NoStores)->Name("endless_frame_storing_nothing");
BENCHMARK(BM_StoresInMemory)->Name("endless_frame_storing_3_values_in_memory");
BENCHMARK(BM_Stores)->Name("endless_frame_storing_3_values");
// Milliseconds a frame: a fixed count keeps the run short.
BENCHMARK(BM_StoresWaited)
    ->Name("endless_frame_storing_3_values_waiting_for_disk")
    ->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
  // The runs take turns, so that a neighbour's burst on this shared machine
  // falls on all of them alike rather than on one.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  orbit::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.print_ratio("frame storing 3 values / game's own stores",
                       "endless_frame_storing_3_values", "endless_frame_storing_nothing",
                       "1 within noise");
  reporter.print_ratio("frame storing 3 values, file / memory only",
                       "endless_frame_storing_3_values",
                       "endless_frame_storing_3_values_in_memory");
  reporter.print_ratio("same, waiting for the disk / storing nothing",
                       "endless_frame_storing_3_values_waiting_for_disk",
                       "endless_frame_storing_nothing");
  benchmark::Shutdown();
}
