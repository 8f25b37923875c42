// The level tools' costs: how long `orbithop-sim solve --all` takes, and how
// fast the heaviest level runs headless (its replay played frame by frame,
// in simulated seconds per wall second) beside the engine benchmark's bare
// Box2D world (40 spinning kinematic planets with sensor fields pulling one
// dynamic body, the same force loop, no engine) measured in the same run.
//
// The player model's Monte Carlo (a few hundred runs of every level with
// taps drawn from a player with 3 frames of error) runs here too, not in the
// tests: it prints each level's chance beside the window estimate, and its
// cost per run against a plain replay of the same levels.
//
// The heaviest level is picked at start: every replay is played and the one
// with the most wall time per simulated second is benchmarked.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "content/level_table.h"
#include "engine/math.h"
#include "engine/scene.h"
#include "level/gameplay_script.h"
#include "sim/sim_command.h"
#include "solver/level_autoplay.h"
#include "solver/level_run.h"
#include "solver/level_solver.h"
#include "solver/player_model.h"
#include "support/bare_world.h"
#include "support/ratio_reporter.h"

namespace {

using namespace orbit;

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int64_t kWinFrames = 600;

std::vector<int64_t> replay_taps(int32_t level) {
  std::string error;
  return level_replay_taps(solver::replay_path(ORBIT_SCENES_DIR, level), error)
      .value_or(std::vector<int64_t>{});
}

// Plays a replay to the win; the frames it took.
int64_t play(solver::LevelRun& run, const std::vector<int64_t>& taps) {
  size_t next = 0;
  while (run.playing() && run.frames() < taps.back() + kWinFrames) {
    const bool tap = next < taps.size() && taps[next] == run.frames();
    next += tap;
    run.frame(tap);
  }
  return run.frames();
}

int64_t play_length(int32_t level) {
  solver::LevelRun run({ORBIT_SCENES_DIR, level, solver::kReplaySeed});
  return run.ok() ? play(run, replay_taps(level)) : 0;
}

// The least of three plays, so that a moment of load on the machine does
// not pick the heaviest level.
double wall_per_simulated_second(int32_t level) {
  const std::vector<int64_t> taps = replay_taps(level);
  if (taps.empty()) return -1;
  double best = -1;
  for (int round = 0; round < 3; ++round) {
    solver::LevelRun run({ORBIT_SCENES_DIR, level, solver::kReplaySeed});
    if (!run.ok()) return -1;
    const auto begin = std::chrono::steady_clock::now();
    const int64_t frames = play(run, taps);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double cost = wall / (static_cast<double>(frames) * kFrameTime);
    if (best < 0 || cost < best) best = cost;
  }
  return best;
}

void BM_LevelReplay(benchmark::State& state, int32_t level) {
  const std::vector<int64_t> taps = replay_taps(level);
  if (taps.empty()) {
    state.SkipWithError("the level has no replay");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    solver::LevelRun run({ORBIT_SCENES_DIR, level, solver::kReplaySeed});
    state.ResumeTiming();
    frames += play(run, taps);
    if (!run.won()) state.SkipWithError("the replay no longer wins");
  }
  state.counters["sim_s_per_wall_s"] =
      benchmark::Counter(static_cast<double>(frames) * kFrameTime, benchmark::Counter::kIsRate);
}

void BM_SolveAll(benchmark::State& state) {
  solver::SolveOptions options;
  options.scenes_dir = ORBIT_SCENES_DIR;
  options.jobs = solver::default_jobs();
  int64_t stages = 0;
  for (auto _ : state) {
    for (int32_t level = 0; level < level_table::kLevelCount; ++level) {
      options.level = level;
      std::ostringstream quiet;
      const solver::Solution s = solver::solve_level(options, quiet);
      if (!s.won) state.SkipWithError("a level is not solved");
      stages += static_cast<int64_t>(s.stages.size());
    }
  }
  state.counters["jobs"] = options.jobs;
  state.counters["stages"] = static_cast<double>(stages) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SolveAll)->Name("solve_all")->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

constexpr int32_t kPlayerRuns = 300;

struct PlayerRow {
  double windows = 0;
  solver::MonteCarlo played;
};
std::vector<PlayerRow> player_rows;

void BM_PlayerModel(benchmark::State& state) {
  solver::SolveOptions options;
  options.scenes_dir = ORBIT_SCENES_DIR;
  options.jobs = solver::default_jobs();
  for (auto _ : state) {
    player_rows.clear();
    for (int32_t level = 0; level < level_table::kLevelCount; ++level) {
      options.level = level;
      std::ostringstream quiet;
      const solver::PlayerPlan plan = solver::plan_player(options, quiet);
      if (!plan.complete) state.SkipWithError("the player model finds no way through a level");
      std::vector<int64_t> widths;
      for (const solver::PlayerStage& s : plan.stages) widths.push_back(s.width());
      player_rows.push_back({solver::level_chance(widths, solver::kCurveSigma),
                             solver::monte_carlo(plan, options, solver::kCurveSigma, kPlayerRuns,
                                                 solver::kReplaySeed)});
    }
  }
  state.counters["jobs"] = options.jobs;
}
BENCHMARK(BM_PlayerModel)
    ->Name("player_model_all")
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kSecond);

// `orbithop-sim solve --all --jobs 8`: the levels side by side, their
// candidates sharing 8 cores; the same answers as one level after another.
void BM_SolveAllSideBySide(benchmark::State& state) {
  const std::vector<std::string> args = {"--all", "--no-write", "--jobs",
                                         "8",     "--scenes",   ORBIT_SCENES_DIR};
  std::ostringstream quiet;
  std::streambuf* was = std::cout.rdbuf(quiet.rdbuf());
  for (auto _ : state)
    if (sim::solve_command.run(args) != 0) state.SkipWithError("a level is not solved");
  std::cout.rdbuf(was);
}
BENCHMARK(BM_SolveAllSideBySide)
    ->Name("solve_all_side_by_side")
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kSecond);

void BM_BareBox2DStep(benchmark::State& state) {
  bench::BareWorld world;
  for (auto _ : state) world.step();
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFixedStep, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareBox2DStep)->Name("bare_box2d_step");

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int32_t heaviest = -1;
  double worst = 0;
  for (int32_t level = 0; level < level_table::kLevelCount; ++level) {
    const double cost = wall_per_simulated_second(level);
    if (cost > worst) {
      worst = cost;
      heaviest = level;
    }
  }
  char name[32];
  std::snprintf(name, sizeof name, "level_replay/%02d", heaviest);
  if (heaviest >= 0)
    benchmark::RegisterBenchmark(name, BM_LevelReplay, heaviest)->Unit(benchmark::kMillisecond);

  orbit::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Wall time per simulated second on both sides, so that a whole replay
  // and one bare step compare.
  const double solve = reporter.seconds("solve_all/iterations:1/repeats:1");
  if (solve > 0)
    std::printf("\n%-52s %8.1f s\n", "solve --all (every level, no replays written)", solve);
  const double side = reporter.seconds("solve_all_side_by_side/iterations:1/repeats:1");
  if (side > 0)
    std::printf("%-52s %8.1f s = %.2fx one level after another\n",
                "solve --all --jobs 8, levels side by side", side, solve > 0 ? side / solve : 0);
  const double player = reporter.seconds("player_model_all/iterations:1/repeats:1");
  if (player > 0) {
    std::printf("\n%-52s %8.1f s\n", "player model, every level (plan and Monte Carlo)", player);
    // The baseline: one plain replay of every level, back to back.
    double replays = 0;
    for (int32_t level = 0; level < level_table::kLevelCount; ++level)
      replays +=
          wall_per_simulated_second(level) * static_cast<double>(play_length(level)) * kFrameTime;
    if (replays > 0)
      std::printf("%-52s %8.2f\n", "player model / plain replays of every level, per run",
                  player / kPlayerRuns / replays);
    std::printf("chance to win at sigma %.0f frames, from the windows / in %d runs:\n",
                solver::kCurveSigma, kPlayerRuns);
    for (size_t l = 0; l < player_rows.size(); ++l)
      std::printf("  level %2zu %6.1f%% / %5.1f%%\n", l + 1, player_rows[l].windows * 100,
                  player_rows[l].played.chance() * 100);
  }
  const double bare = reporter.seconds("bare_box2d_step");
  if (heaviest >= 0 && bare > 0) {
    const double replay_sim = static_cast<double>(play_length(heaviest)) * kFrameTime;
    const double replay = reporter.seconds(name);
    if (replay > 0) {
      std::printf("%-52s %8.0f\n", (std::string(name) + ", simulated s per wall s").c_str(),
                  replay_sim / replay);
      std::printf("%-52s %8.0f\n", "bare Box2D world, simulated s per wall s", kFixedStep / bare);
      std::printf("%-52s %8.3f\n", "level replay / bare Box2D world, per simulated s",
                  (replay / replay_sim) / (bare / kFixedStep));
    }
  }
  benchmark::Shutdown();
}
