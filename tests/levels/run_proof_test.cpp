// A record's run played again by the replayer the records server uses: the
// run the game stores with a best gives that best's time to the bit, on a
// fresh start, after two lost runs (the third start of the level) and after
// NEXT; an endless run gives its score; and a run changed in any way that
// matters is refused or gives another time.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "autoplay/endless_autopilot.h"
#include "autoplay/level_autoplay.h"
#include "backends/headless_runtime.h"
#include "bodies/player_script.h"
#include "endless/eless_player_script.h"
#include "engine/components/button.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "level/gameplay_script.h"
#include "level/gameplay_validation.h"
#include "proof/run_replay.h"
#include "records/run_field.h"
#include "solver/level_run.h"
#include "solver/level_solver.h"
#include "storage/stored_keys.h"

namespace orbit {
namespace {

using records::RunEvent;
using solver::LevelRun;

constexpr int kSecond = 60;  // frames

// A level scene played from its load by a list of events, as a player
// would: presses of the controls on screen and taps, by scene frame.
class Session {
 public:
  explicit Session(int32_t level) : run_({ORBIT_SCENES_DIR, level, solver::kReplaySeed}) {}

  LevelRun& run() { return run_; }
  Scene& scene() { return *run_.runtime().game().scene(); }
  int64_t frame() { return static_cast<int64_t>(run_.runtime().game().scene()->frame_count()); }
  bool press(const char* path) {
    SceneObject* o = scene().find_path(path);
    return o && o->get<Button>() && o->get<Button>()->press();
  }
  // Runs to scene frame `to`, pressing and tapping as `events` say
  // (LevelRun has pressed the start control before frame 2 already).
  void play(const std::vector<RunEvent>& events, int64_t to) {
    size_t next = 0;
    while (frame() < to) {
      const int64_t k = frame() + 1;
      bool tap = false;
      for (; next < events.size() && events[next].frame <= k; ++next) {
        if (events[next].frame < k) continue;
        if (events[next].kind == RunEvent::Kind::tap) tap = true;
        if (events[next].kind == RunEvent::Kind::start)
          EXPECT_TRUE(press("UI/start_to_play_btn") || press("UI/lose_System/retry_btn"));
        if (events[next].kind == RunEvent::Kind::next) EXPECT_TRUE(press("UI/next_btn"));
      }
      run_.frame(tap);
    }
  }
  template <class F>
  bool run_until(F done, int max) {
    for (int n = 0; n < max; ++n) {
      if (done()) return true;
      run_.frame();
    }
    return done();
  }
  // The level on show (NEXT moves on from the one the session loaded).
  int32_t level() { return run_.game().level_index; }
  SceneObject* planet(int32_t stage) {
    const auto& planets = level_planets(run_.game(), level());
    return stage >= 0 && static_cast<size_t>(stage) < planets.size()
               ? planets[static_cast<size_t>(stage)].get()
               : nullptr;
  }
  int32_t standing_on() {
    const SceneObject* ground = run_.hero().planet.get();
    for (int32_t st = 0; ground && planet(st); ++st)
      if (planet(st) == ground) return st;
    return -1;
  }
  int32_t final_stage() { return level_table::kFinalStage[static_cast<size_t>(level())]; }
  bool won() { return !run_.game().is_play && run_.game().inside_level_index == final_stage(); }

  // How squarely the hero, on `stage`'s planet, faces the next planet.
  float facing(int32_t stage) {
    const Vec3 on = planet(stage)->transform().position();
    const Vec3 ahead = planet(stage + 1)->transform().position() - on;
    const Vec3 up = run_.game().player->transform().position() - on;
    return (up.x * ahead.x + up.y * ahead.y) /
           std::sqrt((up.x * up.x + up.y * up.y) * (ahead.x * ahead.x + ahead.y * ahead.y));
  }
  std::string stored_run(int32_t level) {
    return run_.runtime().settings().get_string(keys::level_record_run(level));
  }
  float stored_best(int32_t level) {
    return run_.runtime().settings().get_float(keys::level_record(level));
  }

 private:
  LevelRun run_;
};

// Adds to `events` the taps that carry the hero from stage to stage until
// the level of the session is won; each tap is the first frame, squarely
// facing the next planet, from which a flight lands (tried in a session
// played afresh, since a run cannot be rewound).
bool win_from(int32_t level, std::vector<RunEvent>& events) {
  for (int guard = 0; guard < 64; ++guard) {
    Session s(level);
    s.play(events, events.empty() ? 2 : events.back().frame);
    const auto ready = [&] {
      const int32_t on = s.standing_on();
      return s.won() || (on >= 0 && on == s.run().stage() && on < s.final_stage());
    };
    if (!s.run_until(ready, 6 * kSecond)) return false;
    if (s.won()) return true;
    const int32_t stage = s.run().stage();
    bool landed = false;
    for (int n = 0; n < 10 * kSecond && !landed; ++n) {
      s.run().frame();
      if (s.standing_on() != stage || s.facing(stage) < 0.97f) continue;
      std::vector<RunEvent> tried = events;
      tried.push_back({RunEvent::Kind::tap, static_cast<int32_t>(s.frame() + 1)});
      Session t(level);
      t.play(tried, tried.back().frame);
      if (t.run_until([&] { return t.won() || t.standing_on() == stage + 1; }, 3 * kSecond)) {
        events = std::move(tried);
        landed = true;
      }
    }
    if (!landed) return false;
  }
  return false;
}

std::unique_ptr<proof::RunReplayer> replayer() {
  std::string error;
  auto r = proof::RunReplayer::create(ORBIT_SCENES_DIR, error);
  EXPECT_TRUE(r) << error;
  return r;
}

// The stored run of `level` in `s`, replayed: the same level and time.
void expect_proves(Session& s, int32_t level) {
  std::string why;
  const auto run = records::parse_run(s.stored_run(level), why);
  ASSERT_TRUE(run) << why << ": " << s.stored_run(level);
  auto r = replayer();
  const auto replayed = r->replay(*run, why);
  ASSERT_TRUE(replayed) << why;
  EXPECT_EQ(replayed->level, level);
  EXPECT_EQ(replayed->time, s.stored_best(level)) << "the stored best, to the bit";
}

TEST(RunProof, AFirstRunWinsAgainWithItsTime) {
  std::vector<RunEvent> events;
  ASSERT_TRUE(win_from(0, events));
  Session s(0);
  s.play(events, events.back().frame);
  ASSERT_TRUE(s.run_until([&] { return s.won(); }, 3 * kSecond));
  expect_proves(s, 0);
}

TEST(RunProof, ABestSetOnTheThirdStartOfALevelWinsAgainWithItsTime) {
  Session live(0);
  std::vector<RunEvent> events;
  for (int lost = 0; lost < 2; ++lost) {
    ASSERT_TRUE(live.run_until([&] { return live.standing_on() == 0; }, 6 * kSecond));
    // A tap facing away from the next planet misses it.
    ASSERT_TRUE(live.run_until([&] { return live.facing(0) < -0.5f; }, 10 * kSecond));
    events.push_back({RunEvent::Kind::tap, static_cast<int32_t>(live.frame() + 1)});
    live.run().frame(true);
    ASSERT_TRUE(live.run_until([&] { return !live.run().playing(); }, 4 * kSecond));
    ASSERT_TRUE(live.run_until(
        [&] { return live.scene().find_path("UI/lose_System")->active_in_scene(); }, 5 * kSecond));
    for (int n = 0; n < 7; ++n) live.run().frame();  // the player takes a moment
    events.push_back({RunEvent::Kind::start, static_cast<int32_t>(live.frame() + 1)});
    ASSERT_TRUE(live.press("UI/lose_System/retry_btn"));
  }
  ASSERT_TRUE(win_from(0, events));
  Session s(0);
  s.play(events, events.back().frame);
  ASSERT_TRUE(s.run_until([&] { return s.won(); }, 3 * kSecond));
  expect_proves(s, 0);

  // The same taps from a fresh start are another run: its own proof only.
  const int32_t third_start = events[3].frame;
  std::string why;
  auto run = records::parse_run(s.stored_run(0), why);
  ASSERT_TRUE(run);
  run->events.insert(run->events.begin(), RunEvent{RunEvent::Kind::start, 2});
  run->events.erase(run->events.begin() + 1, run->events.begin() + 6);
  for (RunEvent& e : run->events)
    if (e.frame > 2) e.frame -= third_start - 2;
  run->end -= third_start - 2;
  auto r = replayer();
  const auto replayed = r->replay(*run, why);
  if (replayed) EXPECT_NE(replayed->time, s.stored_best(0));
}

TEST(RunProof, ABestReachedByNextWinsAgainWithItsTime) {
  std::vector<RunEvent> events;
  ASSERT_TRUE(win_from(3, events));
  Session first(3);
  first.play(events, events.back().frame);
  ASSERT_TRUE(first.run_until(
      [&] { return first.scene().find_path("UI/next_btn")->active_in_scene(); }, 5 * kSecond));
  events.push_back({RunEvent::Kind::next, static_cast<int32_t>(first.frame() + 1)});
  ASSERT_TRUE(win_from(3, events));
  Session s(3);
  s.play(events, events.back().frame);
  ASSERT_TRUE(s.run_until([&] { return s.level() == 4 && s.won(); }, 3 * kSecond));
  expect_proves(s, 4);
}

TEST(RunProof, ARunChangedWhereItMattersIsRefusedOrGivesAnotherTime) {
  std::vector<RunEvent> events;
  ASSERT_TRUE(win_from(0, events));
  Session s(0);
  s.play(events, events.back().frame);
  ASSERT_TRUE(s.run_until([&] { return s.won(); }, 3 * kSecond));
  std::string why;
  const auto honest = records::parse_run(s.stored_run(0), why);
  ASSERT_TRUE(honest) << why;
  auto r = replayer();

  struct Case {
    const char* what;
    void (*change)(records::Run&);
    const char* refusal;  // empty: may replay, but never to the honest time
  };
  const Case cases[] = {
      {"other content", [](records::Run& x) { x.content ^= 1; }, "other level content"},
      {"another level at load", [](records::Run& x) { x.level = 1; }, "does not win"},
      {"the last frame earlier",
       [](records::Run& x) {
         x.end -= 1;
         while (!x.events.empty() && x.events.back().frame > x.end) x.events.pop_back();
       },
       "does not win"},
      {"the last frame later", [](records::Run& x) { x.end += 1; }, "does not win"},
      {"no taps",
       [](records::Run& x) {
         std::erase_if(x.events, [](const RunEvent& e) { return e.kind == RunEvent::Kind::tap; });
       },
       "does not win"},
      {"a next-level press nobody was offered",
       [](records::Run& x) {
         x.events.insert(x.events.begin() + 1, RunEvent{RunEvent::Kind::next, 3});
       },
       "not on screen"},
      {"the first tap four frames late",
       [](records::Run& x) {
         for (RunEvent& e : x.events)
           if (e.kind == RunEvent::Kind::tap) {
             e.frame += 4;
             break;
           }
       },
       ""},
      {"another seed", [](records::Run& x) { x.seed ^= 0x5555; }, ""},
  };
  for (const Case& c : cases) {
    records::Run changed = *honest;
    c.change(changed);
    why.clear();
    const auto replayed = r->replay(changed, why);
    if (*c.refusal) {
      EXPECT_FALSE(replayed) << c.what;
      EXPECT_NE(why.find(c.refusal), std::string::npos) << c.what << ": " << why;
    } else if (replayed) {
      // Blinks are the only thing the seed draws for in level mode: a
      // different seed may well win the same.
      if (std::string(c.what) != "another seed")
        EXPECT_NE(replayed->time, s.stored_best(0)) << c.what;
    }
  }
  // The honest run still proves after all that: the replayer keeps nothing between runs.
  const auto again = r->replay(*honest, why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(again->time, s.stored_best(0));
}

TEST(RunProof, AnEndlessRunGivesItsScoreAndNotOneMore) {
  RuntimeOptions options;
  options.scenes_dir = ORBIT_SCENES_DIR;
  options.seed = 77;
  options.register_types = register_game_types;
  std::string error;
  auto rt = HeadlessRuntime::create(std::move(options), error);
  ASSERT_TRUE(rt) << error;
  ASSERT_TRUE(rt->game().load("EdlessModeGameplay"));
  // The bot loses a run now and then and starts another: the best may come
  // from any of them.
  EndlessAutopilot bot(*rt);
  ASSERT_TRUE(bot.play_until(12, 20 * 60 * kSecond));
  const int32_t best = rt->settings().get_int(keys::edless_record);
  ASSERT_GT(best, 1);
  std::string why;
  const auto run = records::parse_run(rt->settings().get_string(keys::edless_record_run), why);
  ASSERT_TRUE(run) << why;
  EXPECT_EQ(run->mode, records::RunMode::endless);
  auto r = replayer();
  const auto replayed = r->replay(*run, why);
  ASSERT_TRUE(replayed) << why;
  EXPECT_EQ(replayed->score, best);

  // Its planets come from its seed: another seed builds another course.
  records::Run reseeded = *run;
  reseeded.seed ^= 1;
  const auto elsewhere = r->replay(reseeded, why);
  if (elsewhere) EXPECT_NE(elsewhere->score, best);
}

}  // namespace
}  // namespace orbit
