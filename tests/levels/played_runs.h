// Runs of the shipped levels played headless as a player would, from the
// scene's load: presses of the controls on screen and taps by scene frame.
// The proof tests (the replayer, the records server) play them and check
// what the game stored with the best.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bodies/player_script.h"
#include "content/level_table.h"
#include "engine/components/button.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "level/gameplay_script.h"
#include "level/gameplay_validation.h"
#include "records/run_field.h"
#include "solver/level_run.h"
#include "storage/stored_keys.h"

namespace orbit::played {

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
        if (events[next].kind == RunEvent::Kind::start) {
          EXPECT_TRUE(press("UI/start_to_play_btn") || press("UI/lose_System/retry_btn"));
        }
        if (events[next].kind == RunEvent::Kind::next) {
          EXPECT_TRUE(press("UI/next_btn"));
        }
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
inline bool win_from(int32_t level, std::vector<RunEvent>& events) {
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

// Loses `losses` runs of `level` by tapping away from the next planet, each
// retried from the lose panel a moment later, then wins: the events of the
// whole scene. False when the level would not be lost or won so.
inline bool lose_then_win(int32_t level, int losses, std::vector<RunEvent>& events) {
  Session live(level);
  for (int lost = 0; lost < losses; ++lost) {
    if (!live.run_until([&] { return live.standing_on() == 0; }, 6 * kSecond)) return false;
    // A tap facing away from the next planet misses it.
    if (!live.run_until([&] { return live.facing(0) < -0.5f; }, 10 * kSecond)) return false;
    events.push_back({RunEvent::Kind::tap, static_cast<int32_t>(live.frame() + 1)});
    live.run().frame(true);
    if (!live.run_until([&] { return !live.run().playing(); }, 4 * kSecond)) return false;
    if (!live.run_until([&] { return live.scene().find_path("UI/lose_System")->active_in_scene(); },
                        5 * kSecond))
      return false;
    for (int n = 0; n < 7; ++n) live.run().frame();  // the player takes a moment
    events.push_back({RunEvent::Kind::start, static_cast<int32_t>(live.frame() + 1)});
    if (!live.press("UI/lose_System/retry_btn")) return false;
  }
  return win_from(level, events);
}

// What the game kept of a won run: the best and the run stored with it.
struct Played {
  std::string run;
  float best = 0;
};

// Plays `events` in a fresh scene of `level` until `won_level` is won.
inline std::optional<Played> play_to_win(int32_t level, const std::vector<RunEvent>& events,
                                         int32_t won_level) {
  Session s(level);
  s.play(events, events.empty() ? 2 : events.back().frame);
  if (!s.run_until([&] { return s.level() == won_level && s.won(); }, 3 * kSecond))
    return std::nullopt;
  return Played{s.stored_run(won_level), s.stored_best(won_level)};
}

}  // namespace orbit::played
