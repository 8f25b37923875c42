// `orbithop-sim solve --level N | --all`: solves levels, prints each
// stage's tap window and the level's time, writes each level's replay and
// plays it back once to make sure it wins. --all ends with a table of every
// level (the one docs/levels.md shows).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "cli/command_line.h"
#include "content/level_table.h"
#include "headless/scenario/interpreter.h"
#include "level/gameplay_script.h"
#include "registry/game_types.h"
#include "replay_taps/replay_taps.h"
#include "sim/sim_command.h"
#include "solver/core_pool.h"
#include "solver/level_solver.h"
#include "solver/level_survey.h"
#include "solver/player_model.h"

namespace orbit::sim {

namespace {

using solver::Solution;

struct Solved {
  Solution solution;
  solver::LevelSurvey survey;
  solver::PlayerPlan plan;
  std::vector<double> window_chances;      // one per sigma
  std::vector<solver::MonteCarlo> played;  // one per sigma, when asked for
  // The player model's lines and status when it ran in the level's own
  // process; no status: it is still to be run.
  std::string player_text;
  std::optional<int> player_status;
};

// The sigmas of --player-sigma: "3" or "2,3,4", each above 0 and at most 30.
bool parse_sigmas(const std::string& text, std::vector<double>& out) {
  // getline yields no item after a final comma, so "3," reads as 3, while "2,,3" holds an empty
  // item and is refused. Values are appended, so the caller must pass `out` empty for the last
  // test to mean anything.
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    char* end = nullptr;
    const double v = std::strtod(item.c_str(), &end);
    // On an empty item strtod stops at the terminator, which would pass for a full read, hence the
    // separate test. The range is a negated "inside" test so that "nan", which strtod accepts, is
    // refused as well.
    if (item.empty() || *end != '\0' || !(v > 0 && v <= 30)) return false;
    out.push_back(v);
  }
  return !out.empty();
}

// Widths in stage order, the form that level_chance() and the curve table's entries take.
std::vector<int64_t> plan_widths(const solver::PlayerPlan& plan) {
  std::vector<int64_t> w;
  for (const solver::PlayerStage& s : plan.stages) w.push_back(s.width());
  return w;
}

// Meant for short numbers: snprintf cuts a longer text at 31 characters instead of overrunning the
// buffer.
std::string fixed(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Writes the replay and runs it as `orbithop-sim run` would; "" when it wins.
std::string write_and_check(const Solution& s, const std::filesystem::path& scenes,
                            const std::filesystem::path& file) {
  std::error_code ec;
  // An error here is dropped because a missing folder makes the open below fail, and the stream
  // test reports that.
  std::filesystem::create_directories(file.parent_path(), ec);
  {
    // The enclosing block closes the stream, and so flushes it, before run_file() opens the same
    // path. Without it the check could read a partly written replay.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << solver::replay_script(s);
    if (!out) return "cannot write " + file.string();
  }
  scenario::RunOptions options;
  options.scenes_dir = scenes;
  options.register_types = register_game_types;
  // What the run prints is dropped; its failures become part of the returned text.
  std::ostringstream quiet, failures;
  if (scenario::run_file(file, options, quiet, failures) != scenario::kPassed)
    return "the written replay does not win: " + failures.str();
  return "";
}

// Takes a chance from 0 to 1: 0.9534 gives "95.3%".
std::string percent(double chance) {
  return fixed(chance * 100, 1) + "%";
}

void print_table(const std::vector<Solved>& all, const std::vector<double>& sigmas,
                 std::ostream& out) {
  out << "| Level | Stages | Hazards (new ones in bold) | Best time | Narrowest window | Median "
         "window "
         "| Fastest spin | Typical jump |";
  for (double sigma : sigmas) out << " Won at σ = " << fixed(sigma, 0) << " |";
  // Eight fixed columns as in the header, then one per sigma. A column added to the header, this
  // rule or the rows must be added to the other two.
  out << "\n|---|---|---|---|---|---|---|---|";
  for (size_t i = 0; i < sigmas.size(); ++i) out << "---|";
  out << "\n";
  // The surveys of the rows above, against which a level's hazards count as new. A level joins
  // them after its own row is written, since otherwise it would be compared with itself. The rows
  // therefore have to come in level order.
  std::vector<solver::LevelSurvey> before;
  for (const Solved& l : all) {
    const Solution& s = l.solution;
    out << "| " << s.level + 1 << " | " << l.survey.stages << " | "
        << solver::hazards_text(l.survey, before) << " | "
        << (s.won ? fixed(s.level_time, 2) + " s" : "not solved") << " | "
        << (s.won ? std::to_string(s.narrowest()) + " frames" : "-") << " | "
        << (s.won ? fixed(s.median_width(), 1) + " frames" : "-") << " | "
        << fixed(l.survey.fastest_spin, 0) << " deg/s | " << fixed(l.survey.typical_jump, 1)
        << " |";
    for (size_t i = 0; i < sigmas.size(); ++i) {
      out << " " << (l.plan.complete ? percent(l.window_chances[i]) : "-");
      // `played` is filled when --player-sigma was given and the plan is complete, so it can be
      // shorter than `sigmas`. A cell then reads "62.0%" instead of "62.0% / 58.3%".
      if (i < l.played.size()) out << " / " << percent(l.played[i].chance());
      out << " |";
    }
    out << "\n";
    before.push_back(l.survey);
  }

  // The curve in two numbers: every stage's window pooled, first five
  // levels against the last five.
  auto pooled = [&](size_t from, size_t to) {
    std::vector<int64_t> w;
    for (size_t i = from; i < to && i < all.size(); ++i)
      for (const solver::StageWindow& s : all[i].solution.stages) w.push_back(s.width());
    std::sort(w.begin(), w.end());
    if (w.empty()) return std::string("-");
    // The sorted widths 4, 6, 9, 12 give m = 2 and a median of (6 + 9) / 2.0 = 7.5; 4, 6, 9 give m
    // = 1 and 6. The empty case has to return first, as w[m] would lie past the end.
    const size_t m = w.size() / 2;
    const double median = w.size() % 2 ? static_cast<double>(w[m]) : (w[m - 1] + w[m]) / 2.0;
    return fixed(median, 1) + " frames over " + std::to_string(w.size()) + " stages";
  };
  out << "\nmedian tap window, levels 1-5: " << pooled(0, 5) << "; levels 11-15: " << pooled(10, 15)
      << "\n";
}

struct LevelTask {
  solver::SolveOptions options;
  bool no_write = false;
  std::optional<std::string> replays;
  // The player model's errors, and whether each is also played by Monte
  // Carlo (--player-sigma given), in runs of the game.
  std::vector<double> sigmas;
  bool monte_carlo = false;
  int32_t player_runs = 0;
};

// Solves one level, writes and checks its replay; what it says goes to `out`.
// 1 when the level is not solved or its replay fails, else 0.
int solve_one(const LevelTask& task, int32_t l, std::ostream& out, Solved& s) {
  solver::SolveOptions options = task.options;
  options.level = l;
  out << "level " << l + 1 << " (index " << l << ")\n";
  s = Solved{};
  s.solution = solver::solve_level(options, out);
  {
    solver::LevelRun look({options.scenes_dir, l, options.seed});
    if (look.ok()) s.survey = solver::survey_level(look);
  }
  const Solution& sol = s.solution;
  if (!sol.won) {
    out << "  not solved: " << sol.failure << "\n";
    return 1;
  }
  out << "  won in " << fixed(sol.level_time, 2) << " s (frame " << sol.win_frame
      << "), narrowest window " << sol.narrowest() << " frames, median "
      << fixed(sol.median_width(), 1) << "\n";
  if (task.no_write) return 0;
  const auto file =
      task.replays ? std::filesystem::path(*task.replays) / solver::replay_path("", l).filename()
                   : solver::replay_path(options.scenes_dir, l);
  const std::string problem = write_and_check(sol, options.scenes_dir, file);
  if (!problem.empty()) {
    out << "  " << problem << "\n";
    return 1;
  }
  out << "  wrote " << file.string() << " (played back: it wins)\n";
  return 0;
}

// The player model of a level (solved or not), its chance at each sigma
// and, when asked for, its Monte Carlo runs; what it says goes to `out`.
// 1 when the model finds no way through or a run ends without a verdict.
int play_one(const LevelTask& task, int32_t l, std::ostream& out, Solved& s) {
  solver::SolveOptions options = task.options;
  options.level = l;
  int status = 0;
  out << "level " << l + 1 << " (index " << l << ")\n";
  out << "  the player model (widest window before the hero must leave, tapped at its "
         "middle):\n";
  s.plan = solver::plan_player(options, out);
  if (!s.plan.complete) {
    out << "  the player model finds no way through: " << s.plan.failure << "\n";
    status = 1;
  }
  for (double sigma : task.sigmas) {
    s.window_chances.push_back(solver::level_chance(plan_widths(s.plan), sigma));
    if (!s.plan.complete) continue;
    out << "  player at sigma " << fixed(sigma, 1)
        << " frames: " << percent(s.window_chances.back()) << " from the windows";
    if (task.monte_carlo) {
      s.played.push_back(
          solver::monte_carlo(s.plan, options, sigma, task.player_runs, options.seed));
      const solver::MonteCarlo& mc = s.played.back();
      out << ", " << percent(mc.chance()) << " in play (" << mc.wins << " of " << mc.runs
          << " runs won)";
      std::ostringstream lost;
      for (size_t stage = 0; stage < mc.lost_at.size(); ++stage)
        if (mc.lost_at[stage] > 0) lost << " " << stage << ":" << mc.lost_at[stage];
      if (!lost.str().empty()) out << "; lost at stage:runs" << lost.str();
      if (mc.died > 0) {
        out << "; " << mc.died << " runs ended without a verdict";
        status = 1;
      }
    }
    out << "\n";
  }
  return status;
}

// --- a level solved in a process of its own hands its result back as text

std::string exact(float v) {
  // Hexadecimal text keeps a finite float's exact value where a few decimal digits could round it:
  // 1.5 becomes 0x1.8p+0.
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
  return text;
}

std::string exact_double(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// The layout is a line for the status and solution, one per stage window, one for the survey, then
// the failure and the final planet. Those two are free text that may be empty or hold spaces, so
// they get whole lines. Counts go ahead of their lists so the reader knows how many items to take.
// Plan and chances are left out, as solve() works them out afterwards.
void write_result(std::ostream& out, int status, const Solved& s) {
  const Solution& r = s.solution;
  out << status << " " << r.level << " " << r.won << " " << r.first_landing << " " << r.win_frame
      << " " << exact(r.level_time) << " " << exact(r.frame_time) << " " << r.stages.size() << "\n";
  for (const solver::StageWindow& w : r.stages)
    out << w.stage << " " << w.landed << " " << w.first << " " << w.last << " " << w.tap << " "
        << w.arrived << "\n";
  const solver::LevelSurvey& v = s.survey;
  out << v.stages << " " << v.explosive << " " << v.moving << " " << v.asteroid_lanes << " "
      << v.black_holes << " " << exact(v.fastest_spin) << " " << exact(v.longest_jump) << " "
      << exact(v.typical_jump) << " " << v.fuses.size();
  for (float f : v.fuses) out << " " << exact(f);
  out << "\n" << r.failure << "\n" << r.final_planet << "\n";
}

// What the table and the curve read of the player model: whether it got
// through, its windows, its chances and its Monte Carlo counts.
void write_player(std::ostream& out, int status, const Solved& s) {
  out << status << " " << s.plan.complete << " " << s.plan.stages.size();
  for (const solver::PlayerStage& p : s.plan.stages) out << " " << p.first << " " << p.last;
  out << " " << s.window_chances.size();
  for (double c : s.window_chances) out << " " << exact_double(c);
  out << " " << s.played.size();
  for (const solver::MonteCarlo& mc : s.played) out << " " << mc.runs << " " << mc.wins;
  out << "\n";
}

bool read_player(std::istream& in, int& status, Solved& s) {
  size_t stages = 0, chances = 0, played = 0;
  if (!(in >> status >> s.plan.complete >> stages)) return false;
  s.plan.stages.resize(stages);
  for (solver::PlayerStage& p : s.plan.stages)
    if (!(in >> p.first >> p.last)) return false;
  if (!(in >> chances)) return false;
  s.window_chances.resize(chances);
  for (double& c : s.window_chances) {
    std::string text;
    if (!(in >> text)) return false;
    c = std::strtod(text.c_str(), nullptr);
  }
  if (!(in >> played)) return false;
  s.played.resize(played);
  for (solver::MonteCarlo& mc : s.played)
    if (!(in >> mc.runs >> mc.wins)) return false;
  return true;
}

// Returns false on short or garbled input, including a file that could not be opened. `s` may then
// be partly filled, and the caller has to discard it.
bool read_result(std::istream& in, int& status, Solved& s) {
  Solution& r = s.solution;
  solver::LevelSurvey& v = s.survey;
  // The floats are read as words and passed to strtof, because stream extraction does not reliably
  // accept the hexadecimal form that exact() writes.
  std::string level_time, frame_time, spin, longest, typical;
  size_t stages = 0, fuses = 0;
  if (!(in >> status >> r.level >> r.won >> r.first_landing >> r.win_frame >> level_time >>
        frame_time >> stages))
    return false;
  r.level_time = std::strtof(level_time.c_str(), nullptr);
  r.frame_time = std::strtof(frame_time.c_str(), nullptr);
  r.stages.resize(stages);
  for (solver::StageWindow& w : r.stages)
    if (!(in >> w.stage >> w.landed >> w.first >> w.last >> w.tap >> w.arrived)) return false;
  if (!(in >> v.stages >> v.explosive >> v.moving >> v.asteroid_lanes >> v.black_holes >> spin >>
        longest >> typical >> fuses))
    return false;
  v.fastest_spin = std::strtof(spin.c_str(), nullptr);
  v.longest_jump = std::strtof(longest.c_str(), nullptr);
  v.typical_jump = std::strtof(typical.c_str(), nullptr);
  for (size_t i = 0; i < fuses; ++i) {
    std::string f;
    if (!(in >> f)) return false;
    v.fuses.insert(std::strtof(f.c_str(), nullptr));
  }
  // Extraction with >> stops before the line's end. Without this skip the first getline would
  // return the empty rest of the survey line as the failure, and the failure as the planet.
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return bool(std::getline(in, r.failure)) && bool(std::getline(in, r.final_planet));
}

// Levels solved side by side. A level's search and its player model are
// two jobs, each in a process of its own: the model walks the level afresh
// and needs nothing of the search. At most `jobs` such processes run at
// once, the longest first; their candidates and Monte Carlo runs
// share `jobs` cores. What each says is printed in level order, as one
// after another would have printed it: every level's search, then (the
// caller prints them) every level's player model. A level whose player
// process left no model has none in `solved`: the caller runs that one
// itself.
int solve_side_by_side(const LevelTask& task, int32_t first, int32_t end,
                       std::vector<Solved>& solved) {
  solver::CorePool cores(task.options.jobs);
  LevelTask shared = task;
  if (cores.ok()) shared.options.cores = &cores;
  std::error_code ec;
  const auto dir =
      std::filesystem::temp_directory_path() / ("orbithop-solve-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir, ec);
  const auto file_of = [&](int32_t l, const char* what) {
    return dir / (std::to_string(l) + what);
  };
  struct Job {
    int32_t level;
    bool player;  // else the search
  };
  // The longest jobs first, so that the last ones to end are short: the
  // frames of a level's last solved run (its replay's last tap) say how
  // long its search takes, and its stages where it has no replay yet; its
  // player model (a whole turn scanned at every stage, then the Monte Carlo
  // runs) takes about three times as long. The order changes nothing of
  // what is printed.
  const auto length = [&](int32_t l) {
    std::string ignored;
    const auto taps = level_replay_taps(solver::replay_path(task.options.scenes_dir, l), ignored);
    const int64_t stages = level_table::kFinalStage[static_cast<size_t>(l)];
    return taps && !taps->empty() ? taps->back() : stages * 100;
  };
  std::vector<std::pair<int64_t, Job>> by_cost;
  for (int32_t l = first; l < end; ++l) {
    by_cost.push_back({3 * length(l), {l, true}});
    by_cost.push_back({length(l), {l, false}});
  }
  std::stable_sort(by_cost.begin(), by_cost.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Job> queue;
  for (const auto& [cost, job] : by_cost) queue.push_back(job);
  std::map<pid_t, Job> running;
  std::set<int32_t> searched;
  const size_t count = static_cast<size_t>(end - first);
  solved.assign(count, {});
  std::vector<int> statuses(count, 1);
  int32_t next_to_print = first;
  const auto print_ready = [&] {
    for (; next_to_print < end && searched.count(next_to_print); ++next_to_print) {
      const size_t i = static_cast<size_t>(next_to_print - first);
      std::ifstream text(file_of(next_to_print, ".txt"), std::ios::binary);
      std::cout << text.rdbuf();
      std::ifstream result(file_of(next_to_print, ".result"));
      if (!read_result(result, statuses[i], solved[i])) {
        solved[i] = Solved{};
        solved[i].solution.level = next_to_print;
        std::cout << "  not solved: its search process ended without a result\n";
        statuses[i] = 1;
      }
      std::cout.flush();
    }
  };
  // One job, written to its level's files.
  const auto work = [&](const Job& job) {
    Solved s;
    const int32_t l = job.level;
    std::ofstream text(file_of(l, job.player ? ".player.txt" : ".txt"), std::ios::binary);
    const int status = job.player ? play_one(shared, l, text, s) : solve_one(shared, l, text, s);
    text.close();
    std::ofstream result(file_of(l, job.player ? ".player" : ".result"));
    if (job.player)
      write_player(result, status, s);
    else
      write_result(result, status, s);
    result.close();
    return bool(text) && bool(result);
  };
  std::cout.flush();
  while (!queue.empty() || !running.empty()) {
    while (!queue.empty() && running.size() < static_cast<size_t>(task.options.jobs)) {
      const Job job = queue.front();
      queue.erase(queue.begin());
      const pid_t pid = fork();
      if (pid == 0) _exit(work(job) ? 0 : 1);
      if (pid < 0) {
        // No process to spare: this job is done here.
        work(job);
        if (!job.player) searched.insert(job.level);
        continue;
      }
      running[pid] = job;
    }
    if (running.empty()) continue;
    int wstatus = 0;
    const pid_t pid = waitpid(-1, &wstatus, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto it = running.find(pid);
    if (it == running.end()) continue;
    if (!it->second.player) searched.insert(it->second.level);
    running.erase(it);
    print_ready();
  }
  for (int32_t l = first; l < end; ++l) searched.insert(l);
  print_ready();
  for (int32_t l = first; l < end; ++l) {
    Solved& s = solved[static_cast<size_t>(l - first)];
    std::ifstream result(file_of(l, ".player"));
    Solved player;
    int player_status = 0;
    if (!read_player(result, player_status, player)) continue;
    std::ifstream text(file_of(l, ".player.txt"), std::ios::binary);
    s.plan = std::move(player.plan);
    s.window_chances = std::move(player.window_chances);
    s.played = std::move(player.played);
    s.player_text.assign(std::istreambuf_iterator<char>(text), {});
    s.player_status = player_status;
  }
  std::filesystem::remove_all(dir, ec);
  int status = 0;
  for (int s : statuses) status |= s;
  return status;
}

int solve(const std::vector<std::string>& args) {
  cli::CommandLine line(program_name(solve_command), solve_command.usage, solve_command.summary);
  std::optional<std::string> scenes, replays, level_text, jobs_text, sigma_text, runs_text;
  bool all = false, no_write = false;
  line.value("--level", "N", "the level index to solve, 0 to 14", level_text);
  line.flag("--all", "solve every level and print the table of docs/levels.md", all);
  line.value("--scenes", "DIR", kScenesHelp, scenes);
  line.value("--replays", "DIR", "write the replays here (default: the scenes' replays folder)",
             replays);
  line.flag("--no-write", "write no replay", no_write);
  line.value("--jobs", "N", "searches run at once (default: one per core)", jobs_text);
  line.value("--player-sigma", "S[,S...]",
             "a player's timing error in frames: their chance to win, from the windows and "
             "played out (Monte Carlo)",
             sigma_text);
  line.value("--player-runs", "N", "played runs per level and error (default 300)", runs_text);
  if (const auto status = line.parse(args)) return *status;
  std::optional<uint64_t> level, jobs, player_runs;
  if (level_text && !(level = cli::read_count(*level_text, 0, UINT64_MAX)))
    return line.fail("--level takes a whole number from 0, got '" + *level_text + "'");
  if (jobs_text && !(jobs = cli::read_count(*jobs_text, 0, UINT64_MAX)))
    return line.fail("--jobs takes a whole number from 0, got '" + *jobs_text + "'");
  if (runs_text && !(player_runs = cli::read_count(*runs_text, 0, UINT64_MAX)))
    return line.fail("--player-runs takes a whole number from 0, got '" + *runs_text + "'");
  if (all == level.has_value()) return line.fail("give --level N or --all");
  if (level && *level >= static_cast<uint64_t>(level_table::kLevelCount))
    return line.fail("no level " + std::to_string(*level) + " (0 to " +
                     std::to_string(level_table::kLastLevel) + ")");

  // Without --player-sigma: the window estimate at the three usual errors
  // (skilled, ordinary, casual), and no Monte Carlo.
  std::vector<double> sigmas;
  if (sigma_text && !parse_sigmas(*sigma_text, sigmas)) {
    return line.fail("--player-sigma wants frames above 0 and at most 30, comma-separated, not " +
                     *sigma_text);
  }
  if (!sigma_text) sigmas = {2, 3, 4};
  const int32_t runs = static_cast<int32_t>(std::min<uint64_t>(player_runs.value_or(300), 100000));

  solver::SolveOptions options;
  options.scenes_dir = scenes_dir(scenes);
  options.jobs = jobs ? static_cast<int>(std::min<uint64_t>(*jobs, 64)) : solver::default_jobs();

  const auto started = std::chrono::steady_clock::now();
  const int32_t first = all ? 0 : static_cast<int32_t>(*level);
  const int32_t end = all ? level_table::kLevelCount : first + 1;
  const LevelTask task{options, no_write, replays, sigmas, bool(sigma_text), runs};
  std::vector<Solved> solved;
  int status = 0;
  if (all && options.jobs > 1) {
    status = solve_side_by_side(task, first, end, solved);
  } else {
    for (int32_t l = first; l < end; ++l) {
      solved.emplace_back();
      status |= solve_one(task, l, std::cout, solved.back());
      std::cout.flush();
    }
  }
  // The player model of each level, once every search is printed.
  for (Solved& s : solved) {
    if (!s.player_status) {
      std::ostringstream text;
      s.player_status = play_one(task, s.solution.level, text, s);
      s.player_text = text.str();
    }
    std::cout << s.player_text;
    std::cout.flush();
    status |= *s.player_status;
  }
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (all) {
    std::cout << "\n";
    print_table(solved, sigmas, std::cout);
    std::vector<double> chances;
    std::vector<solver::CurveEntry> entries;
    for (const Solved& s : solved) {
      chances.push_back(solver::level_chance(plan_widths(s.plan), solver::kCurveSigma));
      entries.push_back(
          {s.solution.level,
           solver::file_checksum(solver::replay_path(options.scenes_dir, s.solution.level)),
           plan_widths(s.plan)});
    }
    const std::vector<std::string> faults = solver::curve_faults(chances);
    std::cout << "\nthe curve at sigma " << fixed(solver::kCurveSigma, 0)
              << " frames: " << (faults.empty() ? "holds" : "broken") << "\n";
    for (const std::string& f : faults) std::cout << "  " << f << "\n";
    if (!no_write && !replays && status == 0) {
      const auto table = solver::curve_table_path(options.scenes_dir);
      std::ofstream out(table, std::ios::binary | std::ios::trunc);
      out << solver::curve_table_text(entries);
      std::cout << (out ? "wrote " : "cannot write ") << table.string() << "\n";
      if (!out) status = 1;
    }
  }
  std::cout << "\nsolved " << solved.size() << " level" << (solved.size() == 1 ? "" : "s") << " in "
            << fixed(took, 1) << " s\n";
  return status;
}

}  // namespace

const SimCommand solve_command{
    "solve",
    "--level N | --all [--scenes DIR] [--replays DIR] [--no-write] [--jobs N] "
    "[--player-sigma S[,S...]] [--player-runs N]",
    "search winning taps for levels, print each stage's tap window and a player's chance to win, "
    "write the replays",
    solve};

}  // namespace orbit::sim
