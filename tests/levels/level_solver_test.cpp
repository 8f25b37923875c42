// The level solver over a small scene of its own (fixtures/scenes): the
// shipped first level as level index 0 and, as level index 1, a course whose
// second planet lies beyond any leap.
#include "solver/level_solver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "headless/scenario/interpreter.h"
#include "registry/game_types.h"
#include "solver/core_pool.h"
#include "solver/level_run.h"

namespace orbit::solver {
namespace {

SolveOptions fixture_level(int32_t level, int jobs) {
  SolveOptions o;
  o.scenes_dir = ORBIT_LEVEL_FIXTURES;
  o.level = level;
  o.jobs = jobs;
  // Coarse steps keep the replayed trials few; every window here is wider.
  o.scan_step = 6;
  return o;
}

// Whether a tap at `tap`, after the fall onto the first planet, lands the
// hero on the second one.
bool first_leap_lands(int64_t tap) {
  LevelRun run({ORBIT_LEVEL_FIXTURES, 0, kReplaySeed});
  while (run.frames() < tap) run.frame();
  if (run.standing_on() != 0) return false;
  run.frame(true);
  for (int n = 0; n < 200 && run.playing(); ++n) {
    if (run.stage() == 1 && run.standing_on() == 1) return true;
    run.frame();
  }
  return false;
}

scenario::Status play(const std::string& script) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("orbit-replay-" + std::to_string(::getpid()) + ".scn");
  std::ofstream(file) << script;
  scenario::RunOptions options;
  options.scenes_dir = ORBIT_LEVEL_FIXTURES;
  options.register_types = register_game_types;
  std::ostringstream out, err;
  const scenario::Status status = scenario::run_file(file, options, out, err);
  std::filesystem::remove(file);
  return status;
}

TEST(LevelSolver, TrialsInForkedProcessesAgreeWithTrialsReplayedFromTheStart) {
  std::ostringstream log;
  const Solution forked = solve_level(fixture_level(0, 4), log);
  const Solution replayed = solve_level(fixture_level(0, 0), log);
  ASSERT_TRUE(forked.won) << forked.failure;
  ASSERT_TRUE(replayed.won) << replayed.failure;
  ASSERT_EQ(forked.stages.size(), 2u);
  ASSERT_EQ(replayed.stages.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(forked.stages[i].first, replayed.stages[i].first);
    EXPECT_EQ(forked.stages[i].last, replayed.stages[i].last);
    EXPECT_EQ(forked.stages[i].tap, replayed.stages[i].tap);
    EXPECT_EQ(forked.stages[i].arrived, replayed.stages[i].arrived);
  }
  EXPECT_EQ(forked.level_time, replayed.level_time);
}

// Searches side by side share the run's cores: with one core for four
// trials at a time the answers stay the same, and every core comes back.
TEST(LevelSolver, TrialsSharingTheRunsCoresAgreeAndGiveThemAllBack) {
  std::ostringstream log;
  CorePool cores(1);
  ASSERT_TRUE(cores.ok());
  SolveOptions shared = fixture_level(0, 4);
  shared.cores = &cores;
  const Solution pooled = solve_level(shared, log);
  const Solution alone = solve_level(fixture_level(0, 4), log);
  ASSERT_TRUE(pooled.won) << pooled.failure;
  EXPECT_EQ(pooled.win_frame, alone.win_frame);
  EXPECT_EQ(pooled.level_time, alone.level_time);
  ASSERT_EQ(pooled.stages.size(), alone.stages.size());
  for (size_t i = 0; i < pooled.stages.size(); ++i) {
    EXPECT_EQ(pooled.stages[i].first, alone.stages[i].first);
    EXPECT_EQ(pooled.stages[i].last, alone.stages[i].last);
    EXPECT_EQ(pooled.stages[i].tap, alone.stages[i].tap);
  }
  EXPECT_EQ(cores.free_cores(), 1);
}

TEST(LevelSolver, AWindowHoldsExactlyTheTapsThatLand) {
  std::ostringstream log;
  const Solution s = solve_level(fixture_level(0, 4), log);
  ASSERT_TRUE(s.won) << s.failure;
  const StageWindow& w = s.stages[0];
  EXPECT_GE(w.width(), 3);
  EXPECT_EQ(w.tap, w.first + 1);
  EXPECT_TRUE(first_leap_lands(w.first));
  EXPECT_TRUE(first_leap_lands(w.last));
  EXPECT_FALSE(first_leap_lands(w.first - 1));
  EXPECT_FALSE(first_leap_lands(w.last + 1));
}

TEST(LevelSolver, ItsReplayWinsAndTheSameReplayTappingBeforeTheWindowFails) {
  std::ostringstream log;
  const Solution s = solve_level(fixture_level(0, 4), log);
  ASSERT_TRUE(s.won) << s.failure;
  EXPECT_EQ(play(replay_script(s)), scenario::kPassed);

  Solution early = s;
  early.stages[0].tap = early.stages[0].first - 1;
  EXPECT_EQ(play(replay_script(early)), scenario::kFailed);
}

TEST(LevelSolver, ACourseNoLeapCanCrossIsReportedNotWon) {
  std::ostringstream log;
  const Solution s = solve_level(fixture_level(1, 4), log);
  EXPECT_FALSE(s.won);
  EXPECT_NE(s.failure.find("no tap from stage 0 reaches planet 1"), std::string::npos) << s.failure;
}

}  // namespace
}  // namespace orbit::solver
