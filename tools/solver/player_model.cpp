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
#include <limits>
#include <numbers>
#include <optional>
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
// A run ends with the stage it was lost at, or kWon.
constexpr int32_t kWon = -1;

// Where the model aims its tap at a stage, as a frame, from the frame the
// hero is held there: two more frames show which way the planet turns it
// (a frame may pass without a physics step, two never do). None when the
// stand ends first.
std::optional<double> model_aim(LevelRun& run, const PlayerStage& p) {
  const double before = hero_angle(run, p.stage);
  for (int n = 0; n < 2 && run.playing() && run.standing_on() == p.stage; ++n) run.frame();
  if (!run.playing() || run.standing_on() != p.stage) return std::nullopt;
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
    const double ahead = std::fmod((p.aim_angle - now) * (turn > 0 ? 1 : -1) + 720.0, 360.0) / rate;
    double next = static_cast<double>(run.frames()) + ahead + (p.middle() - p.tap);
    if (next - round >= run.frames() - p.width() / 2.0) next -= round;
    aim = next + round * std::max(0.0, std::round((p.middle() - next) / round));
  }
  return aim;
}

// A run's errors: drawn in turn, one a stage, from the run's own seed.
class Hand {
 public:
  Hand(uint64_t seed, int32_t n, double sigma)
      : random_(seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(n)), error_(0.0, sigma) {}
  // The frame of the tap aimed at `aim`, at frame `now` or later.
  int64_t tap(int64_t now, double aim) {
    return std::max(now, static_cast<int64_t>(std::llround(aim + error_(random_))));
  }

 private:
  std::mt19937_64 random_;
  std::normal_distribution<double> error_;
};

// The last landing's win, in the physics step after it.
int32_t finish(LevelRun& run) {
  for (int64_t n = 0; n < kWinFrames && run.playing(); ++n) run.frame();
  return run.won() ? kWon : run.final_stage();
}

// The run on from the stand on the plan's stage `index`, its tap there at
// frame `tap`.
int32_t play_on(LevelRun& run, const PlayerPlan& plan, size_t index, int64_t tap, Hand& hand) {
  for (;; ++index) {
    const int32_t stage = plan.stages[index].stage;
    if (follow_tap(run, stage, tap).ending != Ending::Landed) return stage;
    if (index + 1 == plan.stages.size()) break;
    const std::optional<double> aim = model_aim(run, plan.stages[index + 1]);
    if (!aim) return plan.stages[index + 1].stage;
    tap = hand.tap(run.frames(), *aim);
  }
  return finish(run);
}

int32_t play_once(LevelRun& run, const PlayerPlan& plan, Hand& hand) {
  if (!run_to_first_landing(run)) return 0;
  if (plan.stages.empty()) return finish(run);
  const std::optional<double> aim = model_aim(run, plan.stages.front());
  if (!aim) return plan.stages.front().stage;
  return play_on(run, plan, 0, hand.tap(run.frames(), *aim), hand);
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

namespace {

void count(MonteCarlo& out, int32_t lost) {
  ++out.runs;
  if (lost == kWon)
    ++out.wins;
  else
    ++out.lost_at[std::min(static_cast<size_t>(std::max(lost, 0)), out.lost_at.size() - 1)];
}

// Waits for one of the runner's runs (they are its only children) and
// counts its verdict, its exit status (0 won, else 1 + the stage it was
// lost at); one that was killed could not give its core back. False when
// none is left.
bool reap_run(MonteCarlo& out, CorePool* cores) {
  int status = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &status, 0)) < 0 && errno == EINTR) {
  }
  if (pid < 0) return false;
  if (WIFEXITED(status)) {
    count(out, WEXITSTATUS(status) - 1);
  } else {
    if (cores) cores->give();
    ++out.died;
  }
  return true;
}

// The runner: a process of its own whose children are the runs,
// options.jobs of them in flight, a new one as soon as one ends; it counts
// their verdicts and hands the tally over by `fd`. Every run is the same
// until its first tap: from `start`, the hero held by the first planet
// (`landed` false: it was not), the runner plays that part once, up to the
// earliest first tap of all the runs, and forks the runs there. It leaves
// by _exit, so that nothing the caller has buffered is written twice.
[[noreturn]] void run_forked(LevelRun& start, bool landed, const PlayerPlan& plan,
                             const SolveOptions& options, double sigma, int32_t runs, uint64_t seed,
                             MonteCarlo out, int fd) {
  const PlayerStage& first = plan.stages.front();
  const std::optional<double> aim = landed ? model_aim(start, first) : std::nullopt;
  const int64_t now = start.frames();
  // The wait follow_tap runs before the earliest tap: a stand that ends on
  // the way loses every run at the first stage.
  bool lost = !aim;
  if (aim) {
    int64_t earliest = std::numeric_limits<int64_t>::max();
    for (int32_t n = 0; n < runs; ++n)
      earliest = std::min(earliest, Hand(seed, n, sigma).tap(now, *aim));
    while (start.frames() < earliest && !lost) {
      lost = !start.playing() || start.standing_on() != first.stage;
      if (!lost) start.frame();
    }
  }
  int32_t in_flight = 0;
  for (int32_t n = 0; n < runs; ++n) {
    if (lost) {
      count(out, first.stage);
      continue;
    }
    Hand hand(seed, n, sigma);
    const int64_t tap = hand.tap(now, *aim);
    if (in_flight >= options.jobs && reap_run(out, options.cores)) --in_flight;
    if (options.cores) options.cores->take();
    const pid_t pid = fork();
    // A run gives its core back as it leaves.
    if (pid == 0) {
      const int verdict = std::min(play_on(start, plan, 0, tap, hand) + 1, 250);
      if (options.cores) options.cores->give();
      _exit(verdict);
    }
    if (pid > 0) {
      ++in_flight;
      continue;
    }
    // No process to spare: this run is played here, from a fresh start.
    LevelRun run({options.scenes_dir, options.level, options.seed});
    Hand fresh(seed, n, sigma);
    if (run.ok())
      count(out, play_once(run, plan, fresh));
    else
      ++out.died;
    if (options.cores) options.cores->give();
  }
  while (reap_run(out, options.cores)) {
  }
  // The tally: runs, wins, died, then the runs lost at each stage.
  std::vector<int32_t> tally{out.runs, out.wins, out.died};
  tally.insert(tally.end(), out.lost_at.begin(), out.lost_at.end());
  const ssize_t size = static_cast<ssize_t>(tally.size() * sizeof tally[0]);
  _exit(write(fd, tally.data(), static_cast<size_t>(size)) == size ? 0 : 1);
}

// The runner's tally; false when it handed over none.
bool read_tally(int fd, MonteCarlo& out) {
  std::vector<int32_t> tally(3 + out.lost_at.size());
  const size_t size = tally.size() * sizeof tally[0];
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, reinterpret_cast<char*>(tally.data()) + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  out.runs = tally[0];
  out.wins = tally[1];
  out.died = tally[2];
  std::copy(tally.begin() + 3, tally.end(), out.lost_at.begin());
  return true;
}

}  // namespace

MonteCarlo monte_carlo(const PlayerPlan& plan, const SolveOptions& options, double sigma,
                       int32_t runs, uint64_t seed) {
  MonteCarlo out;
  if (!plan.complete) return out;
  out.lost_at.assign(plan.stages.size() + 1, 0);
  // Every run starts from the same state, the hero held by the first
  // planet (the fall onto it is the same in every run): made once, then
  // forked.
  LevelRun start({options.scenes_dir, options.level, options.seed});
  if (!start.ok()) return out;
  if (options.jobs > 0 && runs > 0 && !plan.stages.empty()) {
    const bool landed = run_to_first_landing(start);
    int fds[2];
    if (pipe(fds) == 0) {
      const pid_t runner = fork();
      if (runner == 0) {
        close(fds[0]);
        run_forked(start, landed, plan, options, sigma, runs, seed, out, fds[1]);
      }
      close(fds[1]);
      if (runner > 0) {
        const bool told = read_tally(fds[0], out);
        close(fds[0]);
        int status = 0;
        while (waitpid(runner, &status, 0) < 0 && errno == EINTR) {
        }
        if (!told) {
          out.runs = out.wins = 0;
          std::fill(out.lost_at.begin(), out.lost_at.end(), 0);
          out.died = runs;
        }
        return out;
      }
      close(fds[0]);
    }
  }
  // Without processes: each run from a fresh start, here.
  for (int32_t n = 0; n < runs; ++n) {
    LevelRun run({options.scenes_dir, options.level, options.seed});
    Hand hand(seed, n, sigma);
    if (run.ok())
      count(out, play_once(run, plan, hand));
    else
      ++out.died;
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
