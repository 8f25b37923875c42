// The ghost's cost per frame: the longest shipped replay (level 8, about
// 2900 frames) played headless three ways in the same run: with the ghost
// of its best shown (recording and following), with the ghost switched off
// (recording only), and with the ghost's object taken out of the scene (the
// baseline: the game as it was before ghosts). Printed as ratios against
// the baseline; the drawing of the one extra sprite is not in these frames.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "level/level_ghost.h"
#include "replay_taps/replay_taps.h"
#include "solver/level_run.h"
#include "solver/level_solver.h"
#include "storage/ghost_settings.h"
#include "support/ratio_reporter.h"

namespace {

using namespace orbit;

constexpr int32_t kLevel = 7;
constexpr int64_t kTailFrames = 600;

enum class Ghost { shown, off, absent };

std::filesystem::path data_dir() {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("orbit-ghost-bench-" + std::to_string(::getpid()));
  return dir;
}

std::vector<int64_t> taps() {
  std::string error;
  return level_replay_taps(solver::replay_path(ORBIT_SCENES_DIR, kLevel), error)
      .value_or(std::vector<int64_t>{});
}

int64_t play(solver::LevelRun& run, const std::vector<int64_t>& schedule) {
  size_t next = 0;
  while (run.playing() && run.frames() < schedule.back() + kTailFrames) {
    const bool tap = next < schedule.size() && schedule[next] == run.frames();
    next += tap;
    run.frame(tap);
  }
  return run.frames();
}

void BM_Replay(benchmark::State& state, Ghost mode) {
  const std::vector<int64_t> schedule = taps();
  if (schedule.empty()) return state.SkipWithError("the level has no replay");
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    solver::LevelRun run({ORBIT_SCENES_DIR, kLevel, solver::kReplaySeed}, data_dir());
    storage::write_ghost_enabled(run.runtime().settings(), mode == Ghost::shown);
    SceneObject* ghost = run.runtime().scene().find_path("Ghost");
    if (mode == Ghost::absent && ghost) run.runtime().scene().destroy(*ghost);
    state.ResumeTiming();
    frames += play(run, schedule);
    if (!run.won()) state.SkipWithError("the replay no longer wins");
    state.PauseTiming();
    if (mode == Ghost::shown && (!ghost || !ghost->get<level_ghost>()->best()))
      state.SkipWithError("no ghost was shown");
    state.ResumeTiming();
  }
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::filesystem::create_directories(data_dir());
  {
    // The best the measured runs follow: the replay itself, on file.
    solver::LevelRun first({ORBIT_SCENES_DIR, kLevel, solver::kReplaySeed}, data_dir());
    play(first, taps());
  }
  for (const auto& [name, mode] :
       {std::pair{"replay/ghost_shown", Ghost::shown}, std::pair{"replay/ghost_off", Ghost::off},
        std::pair{"replay/no_ghost", Ghost::absent}})
    benchmark::RegisterBenchmark(name, BM_Replay, mode)->Unit(benchmark::kMillisecond);
  orbit::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // With repetitions (--benchmark_repetitions) the reporter keeps each one's
  // median under the benchmark's name.
  reporter.print_ratio("ghost shown / no ghost, same frames", "replay/ghost_shown",
                       "replay/no_ghost");
  reporter.print_ratio("ghost off (recording) / no ghost", "replay/ghost_off", "replay/no_ghost");
  std::filesystem::remove_all(data_dir());
  benchmark::Shutdown();
}
