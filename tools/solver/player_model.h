// The player model: how likely a person whose taps come a few frames early
// or late (a Gaussian error of sigma frames) is to win a level without a
// miss.
//
// The model's plan for a level goes stage by stage through the headless
// game. Standing on a stage's planet it looks at every window that opens
// before the hero must leave (the planet blows up, or the planet turns the
// hero once round, after which the same windows come again), picks the
// widest, and taps at its middle. Two estimates follow:
//  - from the windows: the product over stages of the chance that a tap
//    aimed at a window's middle lands inside it;
//  - by Monte Carlo: whole runs of the real game, each stage's tap drawn
//    from the model, so a miss that happens to land somewhere else, or an
//    early landing that shifts every later window, counts as what it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "solver/level_solver.h"

namespace orbit::solver {

struct PlayerStage {
  int32_t stage = 0;
  int64_t landed = 0;  // frame the hero was held on the planet
  int64_t first = 0;   // the window it chose
  int64_t last = 0;
  int32_t windows = 0;  // windows it had to choose from
  int64_t tap = 0;      // the middle frame, where its plan taps
  float aim_angle = 0;  // degrees, the hero round its planet's centre at the middle
  int64_t width() const { return last - first + 1; }
  double middle() const { return (static_cast<double>(first) + static_cast<double>(last)) / 2; }
};

struct PlayerPlan {
  int32_t level = 0;
  bool complete = false;
  std::string failure;
  std::vector<PlayerStage> stages;
  double median_width() const;
};

// Walks a level as the model plays it (see above). Progress lines go to `log`.
PlayerPlan plan_player(const SolveOptions& options, std::ostream& log);

// The chance that a tap aimed at the middle of a `width`-frame window, with
// a Gaussian error of `sigma` frames, rounded to a frame, lands inside it.
double window_chance(int64_t width, double sigma);
// The product of that over widths: the window estimate of a level.
double level_chance(const std::vector<int64_t>& widths, double sigma);

struct MonteCarlo {
  int32_t runs = 0;
  int32_t wins = 0;
  std::vector<int32_t> lost_at;  // runs lost at each stage (the last: at the win)
  int32_t died = 0;              // runs whose process ended without a verdict
  double chance() const { return runs > 0 ? static_cast<double>(wins) / runs : 0; }
};

// Plays `runs` runs of the level with taps drawn from the model (each run
// seeded from `seed` and its number), options.jobs of them at once, each in
// a process of its own.
MonteCarlo monte_carlo(const PlayerPlan& plan, const SolveOptions& options, double sigma,
                       int32_t runs, uint64_t seed);

// Where the hero stands round the planet of `stage`, in degrees.
float hero_angle(LevelRun& run, int32_t stage);

// The difficulty curve every set of levels keeps, at the ordinary player's
// 3 frames of error: the first three levels won at least 95% of the time,
// levels 4 to 10 at least half the time, the rest at least 15%, and no level
// won less than half as often as the one before. One line per level that
// breaks it; none when the curve holds.
inline constexpr double kCurveSigma = 3.0;
std::vector<std::string> curve_faults(const std::vector<double>& chances);

// The player windows of every level, as `solve --all` writes them beside
// the replays: per level the replay's checksum and the widths of the
// windows the model chose, so the curve can be checked without a search.
struct CurveEntry {
  int32_t level = 0;
  uint64_t replay_checksum = 0;
  std::vector<int64_t> widths;
};
std::filesystem::path curve_table_path(const std::filesystem::path& scenes_dir);
std::string curve_table_text(const std::vector<CurveEntry>& entries);
// The entries of a table's text; `error` says what is wrong, line and all.
std::vector<CurveEntry> parse_curve_table(const std::string& text, std::string& error);
// FNV-1a of a file's bytes; 0 when it cannot be read.
uint64_t file_checksum(const std::filesystem::path& file);

}  // namespace orbit::solver
