// The player model's estimates and the curve's rules; see player_model.h.
// The plan itself walks the level with the solver's own search
// (level_solver.cpp).
#include "solver/player_model.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <sstream>

#include "bodies/planet_script.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "level/gameplay_script.h"
#include "solver/core_pool.h"
#include "solver/tap_trial.h"

namespace orbit::solver {

namespace {

// Degrees in (-180, 180].
double wrapped(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// One run as the model plays it: at each stage it waits until the hero
// turns to where the plan's middle tap stood, and taps then, off by a draw
// of its error. A tap it would make before the hero is held is made on the
// first frame it can be (a tap in flight does nothing; a player taps again).
// The stage the run was lost at, or kWon.
constexpr int32_t kWon = -1;
int32_t play_once(LevelRun& run, const PlayerPlan& plan, double sigma, std::mt19937_64& random) {
  std::normal_distribution<double> error(0.0, sigma);
  if (!run_to_first_landing(run)) return 0;
  for (const PlayerStage& p : plan.stages) {
    // Held from this frame; two more show which way the planet turns it (a
    // frame may pass without a physics step, two never do).
    const double before = hero_angle(run, p.stage);
    for (int n = 0; n < 2 && run.playing() && run.standing_on() == p.stage; ++n) run.frame();
    if (!run.playing() || run.standing_on() != p.stage) return p.stage;
    const double now = hero_angle(run, p.stage);
    const planet_script* planet = run.planet(p.stage)->get<planet_script>();
    const double rate = planet ? std::fabs(planet->speed) / kFixedStep * run.frame_time() : 0;
    const double turn = wrapped(now - before) < 0 ? -rate : rate;  // degrees a frame
    // The middle comes round again every turn of the planet: the model
    // takes the turn nearest the plan's, which is where the plan's window
    // was (an earlier one may be cut short by a rock or a moving planet).
    // A middle passed by less than half the window counts as now.
    double aim = p.middle();
    if (rate > 1e-4) {
      const double round = 360.0 / rate;
      const double ahead =
          std::fmod((p.aim_angle - now) * (turn > 0 ? 1 : -1) + 720.0, 360.0) / rate;
      double next = static_cast<double>(run.frames()) + ahead + (p.middle() - p.tap);
      if (next - round >= run.frames() - p.width() / 2.0) next -= round;
      aim = next + round * std::max(0.0, std::round((p.middle() - next) / round));
    }
    const double at = aim + error(random);
    const int64_t tap = std::max(run.frames(), static_cast<int64_t>(std::llround(at)));
    if (follow_tap(run, p.stage, tap).ending != Ending::Landed) return p.stage;
  }
  for (int64_t n = 0; n < kWinFrames && run.playing(); ++n) run.frame();
  return run.won() ? kWon : run.final_stage();
}

}  // namespace

double PlayerPlan::median_width() const {
  std::vector<int64_t> w;
  for (const PlayerStage& s : stages) w.push_back(s.width());
  if (w.empty()) return 0;
  std::sort(w.begin(), w.end());
  const size_t m = w.size() / 2;
  return w.size() % 2 ? static_cast<double>(w[m]) : (w[m - 1] + w[m]) / 2.0;
}

double window_chance(int64_t width, double sigma) {
  if (width <= 0) return 0;
  if (sigma <= 0) return 1;
  // Aimed at the middle, a tap lands inside when its error, rounded to a
  // frame, keeps it within the window: |error| < width / 2.
  return std::erf(static_cast<double>(width) / 2.0 / (sigma * std::sqrt(2.0)));
}

double level_chance(const std::vector<int64_t>& widths, double sigma) {
  double p = 1;
  for (int64_t w : widths) p *= window_chance(w, sigma);
  return p;
}

float hero_angle(LevelRun& run, int32_t stage) {
  SceneObject* planet = run.planet(stage);
  SceneObject* hero = run.game().player.get();
  if (!planet || !hero) return 0;
  const Vec3 d = hero->transform().position() - planet->transform().position();
  return static_cast<float>(std::atan2(d.y, d.x) * 180.0 / std::numbers::pi);
}

MonteCarlo monte_carlo(const PlayerPlan& plan, const SolveOptions& options, double sigma,
                       int32_t runs, uint64_t seed) {
  MonteCarlo out;
  if (!plan.complete) return out;
  // Every run starts from the same fresh state: made once, then forked.
  LevelRun start({options.scenes_dir, options.level, options.seed});
  if (!start.ok()) return out;
  auto play = [&](int32_t n, LevelRun& run) {
    std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(n));
    return play_once(run, plan, sigma, random);
  };
  out.lost_at.assign(plan.stages.size() + 1, 0);
  auto count = [&](int32_t lost) {
    ++out.runs;
    if (lost == kWon)
      ++out.wins;
    else
      ++out.lost_at[std::min(static_cast<size_t>(std::max(lost, 0)), out.lost_at.size() - 1)];
  };
  const int32_t jobs = std::max(1, options.jobs);
  for (int32_t begin = 0; begin < runs; begin += jobs) {
    struct Child {
      pid_t pid;
      int32_t n;
    };
    std::vector<Child> children;
    for (int32_t n = begin; n < std::min(runs, begin + jobs); ++n) {
      if (options.jobs > 0 && options.cores) options.cores->take();
      const pid_t pid = options.jobs > 0 ? fork() : -1;
      // The child's verdict is its exit status (0 won, else 1 + the stage
      // it was lost at); it leaves by _exit so that nothing the parent has
      // buffered is written twice. It gives its core back as it leaves; one
      // that is killed cannot, and the parent does.
      if (pid == 0) {
        const int verdict = std::min(play(n, start) + 1, 250);
        if (options.cores) options.cores->give();
        _exit(verdict);
      }
      if (pid > 0) {
        children.push_back({pid, n});
        continue;
      }
      if (options.jobs > 0 && options.cores) options.cores->give();
      LevelRun run({options.scenes_dir, options.level, options.seed});
      if (run.ok())
        count(play(n, run));
      else
        ++out.died;
    }
    for (const Child& c : children) {
      int status = 0;
      while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status)) {
        count(WEXITSTATUS(status) - 1);
      } else {
        if (options.cores) options.cores->give();
        ++out.died;
      }
    }
  }
  return out;
}

std::vector<std::string> curve_faults(const std::vector<double>& chances) {
  std::vector<std::string> faults;
  char line[160];
  for (size_t i = 0; i < chances.size(); ++i) {
    const int level = static_cast<int>(i) + 1;
    const double floor = level <= 3 ? 0.95 : level <= 10 ? 0.50 : 0.15;
    if (chances[i] < floor) {
      std::snprintf(line, sizeof line,
                    "level %d: won %.1f%% of the time, under its floor of %.0f%%", level,
                    chances[i] * 100, floor * 100);
      faults.push_back(line);
    }
    if (i > 0 && chances[i] < chances[i - 1] / 2) {
      std::snprintf(line, sizeof line,
                    "level %d: won %.1f%% of the time, under half of level %d's %.1f%%", level,
                    chances[i] * 100, level - 1, chances[i - 1] * 100);
      faults.push_back(line);
    }
  }
  return faults;
}

std::filesystem::path curve_table_path(const std::filesystem::path& scenes_dir) {
  return scenes_dir / "level" / "replays" / "player_windows.txt";
}

std::string curve_table_text(const std::vector<CurveEntry>& entries) {
  std::ostringstream out;
  out << "# The windows the player model chose at each stage of each level, written by\n"
      << "# `orbithop-sim solve --all` beside the replays it checks against: level index,\n"
      << "# the FNV-1a checksum of that level's replay, then the widths in frames.\n";
  for (const CurveEntry& e : entries) {
    char sum[32];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(e.replay_checksum));
    out << "level " << e.level << " replay " << sum << " widths";
    for (int64_t w : e.widths) out << " " << w;
    out << "\n";
  }
  return out.str();
}

std::vector<CurveEntry> parse_curve_table(const std::string& text, std::string& error) {
  std::vector<CurveEntry> entries;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string level, replay, sum, widths;
    CurveEntry e;
    words >> level >> e.level >> replay >> sum >> widths;
    char* end = nullptr;
    e.replay_checksum = std::strtoull(sum.c_str(), &end, 16);
    if (!words || level != "level" || replay != "replay" || widths != "widths" || sum.empty() ||
        *end != '\0') {
      error = "line " + std::to_string(number) + ": want level N replay CHECKSUM widths W...";
      return {};
    }
    for (int64_t w; words >> w;) e.widths.push_back(w);
    if (!words.eof() || e.widths.empty()) {
      error = "line " + std::to_string(number) + ": the widths are not whole numbers";
      return {};
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

uint64_t file_checksum(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  uint64_t h = 0xcbf29ce484222325ull;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
    h ^= static_cast<unsigned char>(*it);
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace orbit::solver
