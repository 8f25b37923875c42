// The level solver over a small scene of its own (fixtures/scenes): the
// shipped first level as level index 0 and, as level index 1, a course whose
// second planet lies beyond any leap; and its trials side by side on a
// shipped level.
#include "solver/level_solver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "bodies/planet_script.h"
#include "engine/scene_object.h"
#include "headless/scenario/interpreter.h"
#include "registry/game_types.h"
#include "replay_taps/replay_taps.h"
#include "solver/core_pool.h"
#include "solver/forked_trials.h"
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

// A run of a shipped level replayed with its replay's taps to the landing
// on `stage`.
std::unique_ptr<LevelRun> replayed_to(int32_t level, int32_t stage,
                                      const std::vector<int64_t>& taps) {
  auto run = std::make_unique<LevelRun>(RunSetup{ORBIT_SCENES_DIR, level, kReplaySeed});
  if (!run->ok() || !run_to_first_landing(*run)) return nullptr;
  for (int32_t s = 0; s < stage; ++s)
    if (follow_tap(*run, s, taps[static_cast<size_t>(s)]).ending != Ending::Landed) return nullptr;
  return run;
}

// Taps from the stand on a planet with a fuse (level 10's first): on
// landing, in the replay's window, around it and past the fuse, out of
// order and one twice. Tried side by side from one walk of the stand,
// each has the outcome a trial on a run of its own finds, this process's
// run is not stepped, and every core taken comes back.
TEST(ForkedTrials, EachTapHasTheOutcomeOfATrialOnARunOfItsOwn) {
  constexpr int32_t kLevel = 9;
  std::string error;
  const auto taps = level_replay_taps(replay_path(ORBIT_SCENES_DIR, kLevel), error);
  ASSERT_TRUE(taps) << error;
  std::unique_ptr<LevelRun> run;
  int32_t stage = 0;
  for (; stage < static_cast<int32_t>(taps->size()); ++stage) {
    run = replayed_to(kLevel, stage, *taps);
    ASSERT_TRUE(run) << "the replay does not reach stage " << stage;
    const planet_script* planet = run->planet(stage)->get<planet_script>();
    if (planet && planet->explosive_planet) break;
  }
  ASSERT_LT(stage, static_cast<int32_t>(taps->size())) << "no planet with a fuse";
  const int64_t now = run->frames();
  const int64_t tap = (*taps)[static_cast<size_t>(stage)];
  const std::vector<int64_t> tried{tap + 1, now + 900, now, tap, tap - 1, tap + 40, now + 700, tap};

  std::vector<Outcome> own;
  std::set<Ending> endings;
  for (int64_t t : tried) {
    const auto alone = replayed_to(kLevel, stage, *taps);
    ASSERT_TRUE(alone);
    own.push_back(follow_tap(*alone, stage, t));
    endings.insert(own.back().ending);
  }
  ASSERT_EQ(endings.size(), 3u) << "the taps should land, miss and fall";

  struct Walk {
    int jobs;
    int cores;  // 0: no pool
  };
  for (const Walk walk : {Walk{1, 0}, Walk{3, 2}, Walk{8, 8}}) {
    SCOPED_TRACE("jobs " + std::to_string(walk.jobs) + ", cores " + std::to_string(walk.cores));
    CorePool cores(std::max(walk.cores, 1));
    error.clear();
    const auto forked =
        fork_trials(*run, stage, tried, walk.jobs, walk.cores ? &cores : nullptr, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(run->frames(), now);
    ASSERT_EQ(forked.size(), tried.size());
    for (size_t i = 0; i < tried.size(); ++i) {
      SCOPED_TRACE("tap at " + std::to_string(tried[i]));
      ASSERT_TRUE(forked[i]);
      EXPECT_EQ(forked[i]->ending, own[i].ending);
      EXPECT_EQ(forked[i]->arrived, own[i].arrived);
    }
    EXPECT_EQ(cores.free_cores(), std::max(walk.cores, 1));
  }
}

}  // namespace
}  // namespace orbit::solver
