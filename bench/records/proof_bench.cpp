// What proving a record costs the records server. The runs are the game's
// own: each shipped level's replay played headless (a fresh start) and an
// endless run of 1,000 planets played by the endless bot, as the game stores
// them with a best. Printed:
//
//  - CPU per level run (thread CPU time, the thread pinned to one core) by
//    a replayer that keeps each level's world and starts every run by
//    copying it back (warm), and by one that builds the level's scene for
//    every run (cold), interleaved in the same rounds after a round that
//    is not counted: p50 and p99 over every level, the longest level's and
//    a mid level's own, each with min-max, and warm / cold as a ratio;
//  - the same runs played by the game's headless runtime, loaded and
//    pressed as a test plays a level (the baseline, measured in the same
//    run, interleaved);
//  - the start alone (a run refused after its first frame), warm and cold,
//    and the bytes the warm replayer holds: its arena and its kept worlds;
//  - CPU per 1,000-planet endless run;
//  - board GET latency p99 on an in-process server, with no proof running
//    and while 100 runs a second are proven (each by a new player, so each
//    is replayed), as a ratio;
//  - the machine's load average before and after.
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "content/level_table.h"
#include "endless_autopilot/endless_autopilot.h"
#include "engine/settings_store.h"
#include "headless/headless_runtime.h"
#include "proof/run_replay.h"
#include "records/number_format.h"
#include "records/run_field.h"
#include "records_server.h"
#include "registry/game_types.h"
#include "replay_taps/replay_taps.h"
#include "server/http_client.h"
#include "solver/level_run.h"
#include "solver/level_solver.h"
#include "solver/tap_verify.h"
#include "storage/stored_keys.h"
#include "support/game_types.h"

namespace {

using namespace orbit;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five;
  in >> one >> five;
  return one + " " + five;
}

struct Spread {
  double p50 = 0, p99 = 0, min = 0, max = 0;
};

Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {};
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))]; };
  return {at(0.5), at(0.99), v.front(), v.back()};
}

void print(const char* what, const Spread& s, const char* unit) {
  std::printf("%-48s p50 %8.3f  p99 %8.3f  (min %.3f, max %.3f) %s\n", what, s.p50, s.p99, s.min,
              s.max, unit);
}

struct LevelRunData {
  int32_t level = 0;
  std::vector<int64_t> taps;
  orbit::records::Run run;
  float time = 0;
};

// Plays the level's replay in the game and keeps what it stored.
bool play_level(int32_t level, LevelRunData& out) {
  std::string error;
  auto taps = level_replay_taps(solver::replay_path(ORBIT_SCENES_DIR, level), error);
  if (!taps) return false;
  solver::LevelRun run({ORBIT_SCENES_DIR, level, solver::kReplaySeed});
  if (run.ok()) solver::play_taps(run, *taps);
  if (!run.won()) return false;
  auto parsed = orbit::records::parse_run(
      run.runtime().settings().get_string(keys::level_record_run(level)), error);
  if (!parsed) return false;
  out = {level, *taps, *parsed, run.level_time()};
  return true;
}

double baseline_ms(const LevelRunData& d) {
  const double from = thread_cpu_ms();
  solver::LevelRun run({ORBIT_SCENES_DIR, d.level, solver::kReplaySeed});
  solver::play_taps(run, d.taps);
  return thread_cpu_ms() - from;
}

}  // namespace

int main() {
  std::printf("load average at start: %s (%u cores)\n", load_average().c_str(),
              std::thread::hardware_concurrency());
  std::string error;
  auto replayer = proof::RunReplayer::create(ORBIT_SCENES_DIR, testing_support::game_types(), error,
                                             proof::Start::restore);
  auto cold = proof::RunReplayer::create(ORBIT_SCENES_DIR, testing_support::game_types(), error,
                                         proof::Start::build);
  if (!replayer || !cold) {
    std::fprintf(stderr, "proof_bench: %s\n", error.c_str());
    return 1;
  }

  std::vector<LevelRunData> levels;
  for (int32_t level = 0; level < level_table::kLevelCount; ++level) {
    LevelRunData d;
    if (!play_level(level, d)) {
      std::fprintf(stderr, "proof_bench: level %d's replay did not give a run\n", level);
      return 1;
    }
    levels.push_back(std::move(d));
  }
  const auto longest = std::max_element(levels.begin(), levels.end(),
                                        [](auto& a, auto& b) { return a.run.end < b.run.end; });

  // One core for the level runs: the first this process may use.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  int core = 0;
  while (core < CPU_SETSIZE && !CPU_ISSET(core, &allowed)) ++core;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  sched_setaffinity(0, sizeof one, &one);

  // The mid level: the median of the levels' run lengths.
  std::vector<const LevelRunData*> by_length;
  for (const LevelRunData& d : levels) by_length.push_back(&d);
  std::sort(by_length.begin(), by_length.end(),
            [](auto* a, auto* b) { return a->run.end < b->run.end; });
  const LevelRunData& mid = *by_length[by_length.size() / 2];
  constexpr int kRounds = 20;
  struct Times {
    std::vector<double> warm, cold, base;
  } all, at_longest, at_mid;
  for (int round = -1; round < kRounds; ++round) {
    for (const LevelRunData& d : levels) {
      double ms[2];
      proof::RunReplayer* both[2] = {replayer.get(), cold.get()};
      for (int k = 0; k < 2; ++k) {
        const double from = thread_cpu_ms();
        const auto replayed = both[k]->replay(d.run, error);
        ms[k] = thread_cpu_ms() - from;
        if (!replayed || replayed->time != d.time) {
          std::fprintf(stderr, "proof_bench: level %d did not replay to its time (%s)\n", d.level,
                       k == 0 ? "warm" : "cold");
          return 1;
        }
      }
      if (round < 0) continue;  // the warm replayer keeps its worlds here
      const double base = baseline_ms(d);
      for (Times* t :
           {&all, &d == &*longest ? &at_longest : nullptr, &d == &mid ? &at_mid : nullptr})
        if (t) {
          t->warm.push_back(ms[0]);
          t->cold.push_back(ms[1]);
          t->base.push_back(base);
        }
    }
  }
  char label[96], group[64];
  auto report = [&](const char* what, const Times& t) {
    std::snprintf(label, sizeof label, "%s, warm (world copied back)", what);
    print(label, spread(t.warm), "ms CPU");
    std::snprintf(label, sizeof label, "%s, cold (scene built)", what);
    print(label, spread(t.cold), "ms CPU");
    print("  baseline: the same runs played by the game", spread(t.base), "ms CPU");
    std::vector<double> ratio;
    for (size_t i = 0; i < t.warm.size(); ++i) ratio.push_back(t.warm[i] / t.cold[i]);
    const Spread r = spread(ratio);
    std::snprintf(label, sizeof label, "%s, warm / cold", what);
    std::printf("%-48s %8.3f  (p50 / p50; per run min %.3f, max %.3f)\n", label,
                spread(t.warm).p50 / spread(t.cold).p50, r.min, r.max);
  };
  std::printf("level runs pinned to core %d\n", core);
  report("all 15 levels x 20", all);
  std::snprintf(group, sizeof group, "longest level (index %d, %d frames)", longest->level,
                longest->run.end);
  report(group, at_longest);
  std::snprintf(group, sizeof group, "mid level (index %d, %d frames)", mid.level, mid.run.end);
  report(group, at_mid);
  {
    orbit::records::Run empty = levels.front().run;
    empty.end = 1;
    empty.events.clear();
    std::vector<double> starts[2];
    proof::RunReplayer* both[2] = {replayer.get(), cold.get()};
    for (int i = 0; i < 50; ++i)
      for (int k = 0; k < 2; ++k) {
        const double from = thread_cpu_ms();
        both[k]->replay(empty, error);  // refused after its one frame: the start is the cost
        starts[k].push_back(thread_cpu_ms() - from);
      }
    print("  start of a run, warm (world copied back)", spread(starts[0]), "ms CPU");
    print("  start of a run, cold (scene built)", spread(starts[1]), "ms CPU");
  }
  std::printf("%-48s %8.1f MB arena, %.1f MB kept for %d levels (%.2f MB a level)\n",
              "warm replayer holds", replayer->world_bytes() / 1e6, replayer->kept_bytes() / 1e6,
              level_table::kLevelCount, replayer->kept_bytes() / 1e6 / level_table::kLevelCount);
  sched_setaffinity(0, sizeof allowed, &allowed);

  // Endless: the bot plays until 1,000 planets.
  {
    RuntimeOptions options;
    options.scenes_dir = ORBIT_SCENES_DIR;
    options.seed = 4;
    options.register_types = register_game_types;
    auto rt = HeadlessRuntime::create(std::move(options), error);
    if (!rt || !rt->game().load("EdlessModeGameplay")) return 1;
    EndlessAutopilot bot(*rt);
    bot.play_until(1000, orbit::records::kMaxRunFrames - 100);
    const int32_t best = rt->settings().get_int(keys::edless_record);
    auto run = orbit::records::parse_run(rt->settings().get_string(keys::edless_record_run), error);
    if (!run) {
      std::fprintf(stderr, "proof_bench: the endless run: %s\n", error.c_str());
      return 1;
    }
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
      const double from = thread_cpu_ms();
      const auto replayed = replayer->replay(*run, error);
      ms.push_back(thread_cpu_ms() - from);
      if (!replayed || replayed->score != best) {
        std::fprintf(stderr, "proof_bench: the endless run did not replay to its score\n");
        return 1;
      }
    }
    std::snprintf(label, sizeof label, "endless run of %d planets (%d frames) proven", best,
                  run->end);
    print(label, spread(ms), "ms CPU");
  }

  // Board GETs while runs are proven.
  {
    const auto dir =
        std::filesystem::temp_directory_path() / ("orbit-proof-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ::records::ServerOptions options;
    options.db = "sqlite:" + (dir / "records.db").string();
    options.port = 0;
    options.threads = 2;
    options.verify_threads = 2;
    options.rate_limit = 0;
    options.access_log = "off";
    options.scenes_dir = ORBIT_SCENES_DIR;
    auto server = ::records::RecordsServer::start(options);
    if (!server) {
      std::fprintf(stderr, "proof_bench: %s\n", server.error().c_str());
      return 1;
    }
    const uint16_t port = (*server)->port();
    const std::string base = "/KORVU/Tiko_Brum_1.0/";
    auto gets = [&](double seconds) {
      ::records::test::HttpClient client(port);
      std::vector<double> us;
      const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
      while (std::chrono::steady_clock::now() < until) {
        const auto t = std::chrono::steady_clock::now();
        client.get(base + "get_level_raiting.php?level_index=" + std::to_string(longest->level));
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t)
                         .count());
      }
      return us;
    };
    const Spread idle = spread(gets(3));
    std::atomic<bool> posting{true};
    std::atomic<int> proven{0}, refused{0};
    // Eight players' clients, each posting 12.5 runs a second: each waits
    // for its run to be proven, so one alone could not keep the pace.
    std::vector<std::thread> posters;
    for (int t = 0; t < 8; ++t)
      posters.emplace_back([&, t] {
        ::records::test::HttpClient client(port);
        const std::string run = orbit::records::encode_run(longest->run);
        const std::string record = format_tenths(longest->time);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; posting; ++i) {
          const std::string name = "p" + std::to_string(t) + "_" + std::to_string(i);
          const std::string token =
              client
                  .post(base + "registration.php",
                        ::records::test::form({{"username", name}, {"active_index", "0"}}))
                  .body;
          const auto reply =
              client.post(base + "insert_level_record.php",
                          ::records::test::form({{"username", name},
                                                 {"record", record},
                                                 {"level_index", std::to_string(longest->level)},
                                                 {"token", token}}) +
                              "&run=" + run);
          (reply.status == 200 ? proven : refused)++;
          next += std::chrono::milliseconds(80);
          std::this_thread::sleep_until(next);
        }
      });
    const Spread loaded = spread(gets(5));
    posting = false;
    for (std::thread& p : posters) p.join();
    print("board GET, no proof running", idle, "us");
    print("board GET, 100 runs a second proven", loaded, "us");
    std::printf("%-48s %8.3f  (%d proven in 5 s, %d refused or busy)\n",
                "board GET p99: loaded / idle", loaded.p99 / idle.p99, proven.load(),
                refused.load());
    (*server)->stop();
    std::filesystem::remove_all(dir);
  }
  std::printf("load average at end: %s\n", load_average().c_str());
  return 0;
}
