// The level solver's search; see level_solver.h.
#include "solver/level_solver.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "bodies/planet_script.h"
#include "bodies/player_script.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "level/gameplay_script.h"
#include "solver/forked_trials.h"
#include "solver/player_model.h"
#include "solver/tap_trial.h"

namespace orbit::solver {

namespace {

class Search {
 public:
  Search(const SolveOptions& options, std::ostream& log) : options_(options), log_(log) {}

  Solution run();
  PlayerPlan plan();

 private:
  struct Window {
    int64_t first = 0;
    int64_t last = 0;
  };

  std::unique_ptr<LevelRun> fresh_run();
  // A run replayed to the landing on `stage` with the taps decided so far.
  std::unique_ptr<LevelRun> rebuilt_to(int32_t stage);
  std::vector<Outcome> try_taps(int32_t stage, const std::vector<int64_t>& taps);
  std::vector<Outcome> fork_taps(int32_t stage, const std::vector<int64_t>& taps);
  // The next window from frame `from` that opens before frame `limit`.
  std::optional<Window> find_window(int32_t stage, int64_t from, int64_t limit);
  std::optional<Window> nth_window(int32_t stage, size_t n);
  static void fail(Solution& out, const std::string& why);

  const SolveOptions& options_;
  std::ostream& log_;
  std::unique_ptr<LevelRun> run_;
  std::vector<int64_t> taps_;                 // decided tap of each stage left
  std::vector<int64_t> landings_;             // frame the hero was held at each stage
  std::vector<std::vector<Window>> windows_;  // per stage, in frame order
  // Outcomes of the taps tried from the stage that taps_ led to.
  std::vector<int64_t> tried_after_;
  std::map<int64_t, Outcome> tried_;
  std::string error_;
};

std::unique_ptr<LevelRun> Search::fresh_run() {
  return std::make_unique<LevelRun>(RunSetup{options_.scenes_dir, options_.level, options_.seed});
}

std::unique_ptr<LevelRun> Search::rebuilt_to(int32_t stage) {
  auto run = fresh_run();
  const int64_t until = landings_[static_cast<size_t>(stage)] + 1;
  size_t next_tap = 0;
  while (run->ok() && run->frames() < until) {
    const bool tap = next_tap < static_cast<size_t>(stage) && taps_[next_tap] == run->frames();
    if (tap) ++next_tap;
    run->frame(tap);
  }
  return run;
}

std::vector<Outcome> Search::try_taps(int32_t stage, const std::vector<int64_t>& taps) {
  // A tap's outcome follows from the taps that led to the stage and its own
  // frame: one tried before from the same stage is not tried again (the
  // fine scan past a window and the coarse scan after it overlap).
  if (tried_after_ != taps_) {
    tried_.clear();
    tried_after_ = taps_;
  }
  std::vector<int64_t> fresh;
  for (int64_t tap : taps)
    if (!tried_.count(tap) && std::find(fresh.begin(), fresh.end(), tap) == fresh.end())
      fresh.push_back(tap);
  if (!fresh.empty()) {
    std::vector<Outcome> found;
    if (options_.jobs > 0) {
      found = fork_taps(stage, fresh);
    } else {
      for (int64_t tap : fresh) {
        auto run = rebuilt_to(stage);
        found.push_back(follow_tap(*run, stage, tap));
      }
    }
    for (size_t i = 0; i < fresh.size(); ++i) tried_[fresh[i]] = found[i];
  }
  std::vector<Outcome> out;
  for (int64_t tap : taps) out.push_back(tried_.at(tap));
  return out;
}

std::vector<Outcome> Search::fork_taps(int32_t stage, const std::vector<int64_t>& taps) {
  const std::vector<std::optional<Outcome>> forked =
      fork_trials(*run_, stage, taps, options_.jobs, options_.cores, error_);
  std::vector<Outcome> out;
  for (size_t i = 0; i < taps.size(); ++i) {
    if (forked[i] || !error_.empty()) {
      out.push_back(forked[i].value_or(Outcome{}));
      continue;
    }
    // No process to spare: this candidate replays the run instead.
    auto run = rebuilt_to(stage);
    out.push_back(follow_tap(*run, stage, taps[i]));
  }
  return out;
}

std::optional<Search::Window> Search::find_window(int32_t stage, int64_t from, int64_t limit) {
  const int64_t step = std::max(1, options_.scan_step);
  // Taps tried at once. Those past the tap that decides a scan are tried
  // for nothing; with other searches sharing the cores, which keep them
  // busy, half as many are tried ahead.
  const size_t batch = static_cast<size_t>(options_.cores ? std::max(4, options_.jobs / 2)
                                                          : std::max(8, options_.jobs));

  // Coarse: every `step` frames until a tap lands.
  std::optional<int64_t> hit;
  for (int64_t k = from; k < limit && !hit;) {
    std::vector<int64_t> taps;
    for (; taps.size() < batch && k < limit; k += step) taps.push_back(k);
    const std::vector<Outcome> outcomes = try_taps(stage, taps);
    for (size_t i = 0; i < taps.size(); ++i) {
      if (outcomes[i].ending == Ending::Landed) {
        hit = taps[i];
        break;
      }
      // Whatever ended the stand ends it for every later tap too.
      if (outcomes[i].ending == Ending::Fell) return std::nullopt;
    }
  }
  if (!hit) return std::nullopt;

  // Fine: the frames just before the hit, then on from it.
  Window w{*hit, *hit};
  std::vector<int64_t> before;
  for (int64_t k = *hit - 1; k > *hit - step && k >= from; --k) before.push_back(k);
  const std::vector<Outcome> early = try_taps(stage, before);
  for (size_t i = 0; i < before.size() && early[i].ending == Ending::Landed; ++i)
    w.first = before[i];
  for (bool open = true; open && w.last - w.first < options_.max_wait_frames;) {
    std::vector<int64_t> after;
    for (int64_t k = w.last + 1; after.size() < batch; ++k) after.push_back(k);
    const std::vector<Outcome> late = try_taps(stage, after);
    for (size_t i = 0; i < after.size() && open; ++i) {
      if (late[i].ending == Ending::Landed)
        w.last = after[i];
      else
        open = false;
    }
  }
  return w;
}

std::optional<Search::Window> Search::nth_window(int32_t stage, size_t n) {
  std::vector<Window>& known = windows_[static_cast<size_t>(stage)];
  int64_t from = known.empty() ? landings_[static_cast<size_t>(stage)] + 1 : known.back().last + 1;
  while (known.size() <= n) {
    std::optional<Window> next = find_window(
        stage, from, landings_[static_cast<size_t>(stage)] + 1 + options_.max_wait_frames);
    if (!next) return std::nullopt;
    from = next->last + 1;
    if (next->last - next->first + 1 >= options_.min_window) {
      known.push_back(*next);
    } else {
      log_ << "  stage " << stage << ": passing over a " << next->last - next->first + 1
           << "-frame window at " << next->first << "\n";
    }
  }
  return known[n];
}

PlayerPlan Search::plan() {
  PlayerPlan out;
  out.level = options_.level;
  run_ = fresh_run();
  if (!run_->ok() || !run_to_first_landing(*run_)) {
    out.failure = run_->ok() ? "the hero does not land on the first planet" : run_->error();
    return out;
  }
  const int32_t last = run_->final_stage();
  landings_.assign(1, run_->frames() - 1);
  for (int32_t s = 0; s < last; ++s) {
    const int64_t landed = landings_[static_cast<size_t>(s)];
    // Once round, and the same windows come again: the model looks no
    // further (an explosive planet may end the stand sooner).
    const planet_script* planet = run_->planet(s)->get<planet_script>();
    const double turn = planet ? std::fabs(planet->speed) / kFixedStep * run_->frame_time() : 0;
    const int64_t round = turn > 0 ? static_cast<int64_t>(std::ceil(360.0 / turn)) : 0;
    // When rocks close every window of the first turn, the next turn.
    const int64_t turn_frames = std::clamp<int64_t>(round, 1, options_.max_wait_frames);
    std::optional<Window> best;
    int32_t count = 0;
    int64_t from = landed + 1;
    for (int64_t limit = landed + 1 + turn_frames;
         !best && error_.empty() && limit <= landed + 1 + options_.max_wait_frames;
         limit += turn_frames) {
      while (const std::optional<Window> w = find_window(s, from, limit)) {
        from = w->last + 1;
        if (w->last - w->first + 1 < options_.min_window) continue;
        ++count;
        if (!best || w->last - w->first > best->last - best->first) best = w;
      }
      from = std::max(from, limit);
    }
    if (!error_.empty() || !best) {
      out.failure = !error_.empty() ? error_
                                    : "no window from stage " + std::to_string(s) +
                                          " opens before the hero must leave";
      return out;
    }
    PlayerStage ps{s, landed, best->first, best->last, count, (best->first + best->last) / 2, 0};
    while (run_->frames() < ps.tap && run_->playing()) run_->frame();
    ps.aim_angle = hero_angle(*run_, s);
    const Outcome o = follow_tap(*run_, s, ps.tap);
    if (o.ending != Ending::Landed) {
      out.failure = "the middle tap at frame " + std::to_string(ps.tap) +
                    " landed in its trial but not in the run";
      return out;
    }
    log_ << "  stage " << s << " -> " << s + 1 << ": " << count << " window"
         << (count == 1 ? "" : "s") << ", the widest frames " << ps.first << "-" << ps.last << " ("
         << ps.width() << "), tap " << ps.tap << ", held at " << o.arrived << "\n";
    out.stages.push_back(ps);
    taps_.push_back(ps.tap);
    landings_.push_back(o.arrived);
  }
  out.complete = true;
  return out;
}

void Search::fail(Solution& out, const std::string& why) {
  out.won = false;
  out.failure = why;
}

Solution Search::run() {
  Solution out;
  out.level = options_.level;
  run_ = fresh_run();
  if (!run_->ok()) {
    fail(out, run_->error());
    return out;
  }
  out.frame_time = run_->frame_time();
  const int32_t last = run_->final_stage();

  // Stage 0 needs no tap: the run starts in free fall onto the first planet.
  if (!run_to_first_landing(*run_)) {
    fail(out, "the hero does not land on the first planet");
    return out;
  }
  out.first_landing = run_->frames() - 1;
  landings_.assign(1, out.first_landing);
  windows_.assign(static_cast<size_t>(last), {});

  // The tap tried at a stage: alternative a is pick a % 3 of window a / 3,
  // the picks being the fast one, the middle and the last frame.
  std::vector<int> alternative(static_cast<size_t>(last), 0);
  std::vector<StageWindow> chosen;
  int backtracks = 0;
  int32_t s = 0;
  while (s < last) {
    const size_t si = static_cast<size_t>(s);
    const int a = alternative[si];
    std::optional<Window> w = nth_window(s, static_cast<size_t>(a / 3));
    if (!error_.empty()) {
      fail(out, error_);
      return out;
    }
    if (!w) {
      if (s == 0 || backtracks >= options_.max_backtracks) {
        fail(out, "no tap from stage " + std::to_string(s) + " reaches planet " +
                      std::to_string(s + 1) + " after " + std::to_string(backtracks) +
                      " retries of earlier stages");
        return out;
      }
      // Go back a stage and take another tap there.
      alternative[si] = 0;
      windows_[si].clear();
      --s;
      ++alternative[static_cast<size_t>(s)];
      ++backtracks;
      taps_.resize(static_cast<size_t>(s));
      landings_.resize(static_cast<size_t>(s) + 1);
      chosen.resize(static_cast<size_t>(s));
      log_ << "  stage " << s << ": no way on from stage " << s + 1 << ", another tap\n";
      run_ = rebuilt_to(s);
      continue;
    }
    const int64_t fast = w->last - w->first >= 2 ? w->first + 1 : w->first;
    const int64_t picks[3] = {fast, (w->first + w->last) / 2, w->last};
    const int64_t tap = picks[a % 3];
    if (a % 3 > 0 && std::find(picks, picks + a % 3, tap) != picks + a % 3) {
      ++alternative[si];
      continue;
    }

    const Outcome o = follow_tap(*run_, s, tap);
    if (o.ending != Ending::Landed) {
      fail(out,
           "the tap at frame " + std::to_string(tap) + " landed in its trial but not in the run");
      return out;
    }
    StageWindow sw{s, landings_[si], w->first, w->last, tap, o.arrived};
    chosen.push_back(sw);
    taps_.push_back(tap);
    landings_.push_back(o.arrived);
    log_ << "  stage " << s << " -> " << s + 1 << ": window frames " << w->first << "-" << w->last
         << " (" << sw.width() << "), tap " << tap << ", held at " << o.arrived << "\n";
    ++s;
  }

  for (int64_t n = 0; n < kWinFrames && run_->playing(); ++n) run_->frame();
  if (!run_->won()) {
    fail(out, "the final planet is held but the level is not won");
    return out;
  }
  out.won = true;
  out.stages = std::move(chosen);
  out.win_frame = run_->frames() - 1;
  out.level_time = run_->level_time();
  out.final_planet = run_->hero().planet->path();
  return out;
}

std::string shortest_float(float v) {
  char text[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
    if (std::stof(text) == v) break;
  }
  return text;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

std::string seconds(int64_t frames, float frame_time) {
  return seconds_text(static_cast<double>(frames) * frame_time);
}

}  // namespace

int64_t Solution::narrowest() const {
  int64_t n = 0;
  for (const StageWindow& s : stages) n = n == 0 ? s.width() : std::min(n, s.width());
  return n;
}

double Solution::median_width() const {
  if (stages.empty()) return 0;
  std::vector<int64_t> w;
  for (const StageWindow& s : stages) w.push_back(s.width());
  std::sort(w.begin(), w.end());
  const size_t m = w.size() / 2;
  return w.size() % 2 ? static_cast<double>(w[m]) : (w[m - 1] + w[m]) / 2.0;
}

int default_jobs() {
  cpu_set_t cpus;
  const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp(usable, 1, 8);
}

Solution solve_level(const SolveOptions& options, std::ostream& log) {
  return Search(options, log).run();
}

PlayerPlan plan_player(const SolveOptions& options, std::ostream& log) {
  return Search(options, log).plan();
}

std::filesystem::path replay_path(const std::filesystem::path& scenes_dir, int32_t level) {
  char name[32];
  std::snprintf(name, sizeof name, "level_%02d.scn", level);
  return scenes_dir / "level" / "replays" / name;
}

std::string replay_script(const Solution& s) {
  const int32_t last = level_table::kFinalStage[static_cast<size_t>(s.level)];
  std::ostringstream out;
  out << "# Generated by `orbithop-sim solve --level " << s.level
      << "`; do not edit: solve again after changing the level.\n"
      << "# Level " << s.level + 1 << " (level index " << s.level << "), won in "
      << seconds_text(s.level_time) << ": the fastest run the solver found. Frames are the\n"
      << "# default 1/60 s, counted from the press of the start control; each tap is one\n"
      << "# frame into its stage's window (its first frame when the window is narrower).\n"
      << "seed " << kReplaySeed << "\n"
      << "pref int level_index " << s.level << "\n"
      << "load " << kLevelScene << "\n"
      << "frames 1\n"
      << "click " << kStartControl << "\n";
  int64_t now = 0;
  for (const StageWindow& w : s.stages) {
    out << "# stage " << w.stage << ", held from frame " << w.landed << " ("
        << seconds(w.landed, s.frame_time) << "): taps " << w.first << "-" << w.last << " land ("
        << w.width() << " frames)\n";
    if (w.tap > now) out << "frames " << w.tap - now << "\n";
    out << "tap\nframes 1\n";
    now = w.tap + 1;
  }
  out << "# the win: held on the last planet at the final stage\n"
      << "until GamePlayscript.gameplay_script.is_play == false max " << s.win_frame - now + 60
      << "\n"
      << "expect GamePlayscript.gameplay_script.is_play == false\n"
      << "expect GamePlayscript.gameplay_script.inside_level_index == " << last << "\n"
      << "expect GamePlayscript.gameplay_script.player.player_script.planet == \"" << s.final_planet
      << "\"\n"
      << "expect-pref float level_" << s.level << "_record ~= " << shortest_float(s.level_time)
      << "\n";
  return out.str();
}

}  // namespace orbit::solver
