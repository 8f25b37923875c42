// The player model and the difficulty curve: the model's estimates over the
// small fixture scene, the curve's rules as a table of cases, and the
// shipped levels' curve as `orbithop-sim solve --all` last measured it
// (the table it writes beside the replays, which must belong to the
// replays checked in: a level changed and solved again rewrites both).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "content/level_table.h"
#include "level/gameplay_script.h"
#include "solver/core_pool.h"
#include "solver/player_model.h"

namespace orbit::solver {
namespace {

SolveOptions fixture_level(int32_t level) {
  SolveOptions o;
  o.scenes_dir = ORBIT_LEVEL_FIXTURES;
  o.level = level;
  o.jobs = 2;
  o.scan_step = 6;
  return o;
}

std::string read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PlayerModel, ChanceOfAWindowIsTheGaussianMassWithinHalfItsWidth) {
  EXPECT_NEAR(window_chance(6, 3), 0.6827, 1e-4);  // half-width = one sigma
  EXPECT_NEAR(window_chance(12, 3), 0.9545, 1e-4);
  EXPECT_DOUBLE_EQ(window_chance(3, 0), 1.0);
  EXPECT_DOUBLE_EQ(window_chance(0, 3), 0.0);
  EXPECT_NEAR(level_chance({6, 12}, 3), 0.6827 * 0.9545, 1e-4);
  EXPECT_DOUBLE_EQ(level_chance({}, 3), 1.0);
}

TEST(PlayerModel, PlansTheFirstLevelAndItsSteadyPlayerWinsEveryRun) {
  std::ostringstream log;
  const SolveOptions options = fixture_level(0);
  const PlayerPlan plan = plan_player(options, log);
  ASSERT_TRUE(plan.complete) << plan.failure << "\n" << log.str();
  ASSERT_EQ(plan.stages.size(), static_cast<size_t>(level_table::kFinalStage[0]));
  for (const PlayerStage& s : plan.stages) {
    EXPECT_GE(s.windows, 1);
    EXPECT_GE(s.width(), options.min_window);
    EXPECT_GT(s.first, s.landed);
    EXPECT_EQ(s.tap, (s.first + s.last) / 2);
  }
  // Next to no error: every run plays the plan's taps, or taps as good.
  const MonteCarlo steady = monte_carlo(plan, options, 0.01, 4, 7);
  EXPECT_EQ(steady.runs, 4);
  EXPECT_EQ(steady.wins, 4);
  // An error far wider than the windows: most runs miss somewhere.
  const MonteCarlo wild = monte_carlo(plan, options, 30, 6, 7);
  EXPECT_EQ(wild.runs, 6);
  EXPECT_LT(wild.wins, 6);
  EXPECT_EQ(wild.died, 0);
  // Every lost run is put down to the stage it was lost at.
  ASSERT_EQ(wild.lost_at.size(), plan.stages.size() + 1);
  int32_t lost = 0;
  for (int32_t n : wild.lost_at) lost += n;
  EXPECT_EQ(wild.wins + lost, wild.runs);
}

// Without fork every trial replays the run from its start, through the
// taps the plan has chosen so far: the same plan as the forked trials'.
TEST(PlayerModel, PlanWithTrialsReplayedFromTheStartIsTheForkedPlan) {
  std::ostringstream log;
  SolveOptions replayed = fixture_level(0);
  replayed.jobs = 0;
  const PlayerPlan a = plan_player(fixture_level(0), log);
  const PlayerPlan b = plan_player(replayed, log);
  ASSERT_TRUE(a.complete) << a.failure;
  ASSERT_TRUE(b.complete) << b.failure;
  ASSERT_EQ(a.stages.size(), b.stages.size());
  for (size_t i = 0; i < a.stages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.stages[i].first, b.stages[i].first);
    EXPECT_EQ(a.stages[i].last, b.stages[i].last);
    EXPECT_EQ(a.stages[i].windows, b.stages[i].windows);
    EXPECT_EQ(a.stages[i].landed, b.stages[i].landed);
  }
}

// Monte Carlo runs hold one of the run's shared cores each: with one core
// for two runs at a time the verdicts stay the same and the core comes back.
// Forked from one start, they are the runs played here, each from a fresh
// start of its own.
TEST(PlayerModel, MonteCarloRunsSharingTheRunsCoresGiveThemBack) {
  std::ostringstream log;
  const PlayerPlan plan = plan_player(fixture_level(0), log);
  ASSERT_TRUE(plan.complete) << plan.failure;
  CorePool cores(1);
  ASSERT_TRUE(cores.ok());
  SolveOptions shared = fixture_level(0);
  shared.cores = &cores;
  const MonteCarlo pooled = monte_carlo(plan, shared, 30, 6, 7);
  const MonteCarlo alone = monte_carlo(plan, fixture_level(0), 30, 6, 7);
  EXPECT_EQ(pooled.runs, 6);
  EXPECT_EQ(pooled.wins, alone.wins);
  EXPECT_EQ(pooled.lost_at, alone.lost_at);
  EXPECT_EQ(cores.free_cores(), 1);
  SolveOptions here = fixture_level(0);
  here.jobs = 0;
  const MonteCarlo played = monte_carlo(plan, here, 30, 6, 7);
  EXPECT_EQ(played.runs, 6);
  EXPECT_EQ(played.wins, alone.wins);
  EXPECT_EQ(played.lost_at, alone.lost_at);
}

TEST(PlayerModel, ALevelNoTapGetsThroughHasNoPlanAndNoChance) {
  std::ostringstream log;
  const PlayerPlan plan = plan_player(fixture_level(1), log);
  EXPECT_FALSE(plan.complete);
  EXPECT_NE(plan.failure.find("no window from stage 0"), std::string::npos) << plan.failure;
  EXPECT_EQ(monte_carlo(plan, fixture_level(1), 3, 4, 7).runs, 0);
}

struct CurveCase {
  const char* name;
  std::vector<double> chances;
  std::vector<std::string> faults;
};

void PrintTo(const CurveCase& c, std::ostream* os) {
  *os << c.name;
}

class Curve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(Curve, BreaksOnAFloorOrAWall) {
  EXPECT_EQ(curve_faults(GetParam().chances), GetParam().faults);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Curve,
    ::testing::Values(
        CurveCase{"holds", {0.99, 0.97, 0.95, 0.9, 0.6, 0.5, 0.5, 0.5, 0.5, 0.5, 0.25, 0.15}, {}},
        CurveCase{"early_floor",
                  {0.99, 0.949},
                  {"level 2: won 94.9% of the time, under its floor of 95%"}},
        CurveCase{"middle_floor",
                  {1, 1, 1, 0.8, 0.6, 0.55, 0.5, 0.5, 0.5, 0.49},
                  {"level 10: won 49.0% of the time, under its floor of 50%"}},
        CurveCase{"late_floor",
                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5, 0.25, 0.149},
                  {"level 12: won 14.9% of the time, under its floor of 15%"}},
        CurveCase{"wall",
                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 0.9, 0.4},
                  {"level 11: won 40.0% of the time, under half of level 10's 90.0%"}},
        CurveCase{"both",
                  {1, 1, 1, 1, 0.2},
                  {"level 5: won 20.0% of the time, under its floor of 50%",
                   "level 5: won 20.0% of the time, under half of level 4's 100.0%"}}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(CurveTable, ReadsWhatItWritesAndRefusesWhatItCannotRead) {
  const std::vector<CurveEntry> entries{{0, 0x0123456789abcdefull, {24, 49}}, {1, 7, {3}}};
  std::string error;
  const std::vector<CurveEntry> back = parse_curve_table(curve_table_text(entries), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].replay_checksum, 0x0123456789abcdefull);
  EXPECT_EQ(back[0].widths, (std::vector<int64_t>{24, 49}));
  EXPECT_EQ(back[1].level, 1);
  for (const char* bad : {"level 0 replay 12 widths\n", "level 0 replay zz widths 3\n",
                          "level 0 replay 12 widths 3 x\n", "stage 0 replay 12 widths 3\n"}) {
    error.clear();
    EXPECT_TRUE(parse_curve_table(bad, error).empty()) << bad;
    EXPECT_NE(error.find("line 1:"), std::string::npos) << bad;
  }
}

// The median tap window of a replay, from the windows its comments list.
double replay_median_window(const std::string& replay) {
  static const std::regex window(R"(: taps \d+-\d+ land \((\d+) frames\))");
  std::vector<int64_t> widths;
  for (std::sregex_iterator it(replay.begin(), replay.end(), window), end; it != end; ++it)
    widths.push_back(std::stoll((*it)[1]));
  if (widths.empty()) return 0;
  std::sort(widths.begin(), widths.end());
  const size_t m = widths.size() / 2;
  return widths.size() % 2 ? static_cast<double>(widths[m]) : (widths[m - 1] + widths[m]) / 2.0;
}

TEST(ShippedLevels, ClimbAGentleCurveForAnOrdinaryPlayer) {
  std::string error;
  const std::vector<CurveEntry> entries =
      parse_curve_table(read(curve_table_path(ORBIT_SCENES_DIR)), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(entries.size(), static_cast<size_t>(level_table::kLevelCount))
      << "solve --all writes " << curve_table_path(ORBIT_SCENES_DIR);
  std::vector<double> chances;
  double median_before = 1e9;
  for (const CurveEntry& e : entries) {
    const int32_t level = static_cast<int32_t>(chances.size());
    ASSERT_EQ(e.level, level);
    const auto replay = replay_path(ORBIT_SCENES_DIR, level);
    EXPECT_EQ(e.replay_checksum, file_checksum(replay))
        << replay << " is not the replay the table was measured with: run solve --all";
    EXPECT_EQ(e.widths.size(), static_cast<size_t>(level_table::kFinalStage[level]))
        << "level index " << level;
    chances.push_back(level_chance(e.widths, kCurveSigma));
    // Harder as they go: no level's median window wider than the last one's.
    const double median = replay_median_window(read(replay));
    EXPECT_GT(median, 0) << replay;
    EXPECT_LE(median, median_before) << "level " << level + 1 << "'s median window";
    median_before = median;
  }
  EXPECT_EQ(curve_faults(chances), std::vector<std::string>{});
}

}  // namespace
}  // namespace orbit::solver
