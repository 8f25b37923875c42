// A record's run played again by the replayer the records server uses: the
// run the game stores with a best gives that best's time to the bit, on a
// fresh start, after two lost runs (the third start of the level) and after
// NEXT; an endless run gives its score; and a run changed in any way that
// matters is refused or gives another time. Asked for it, the replay hands
// back the ghost the player's own game recorded, also when stepped by
// slices or rebuilt on a thread beside a player's run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bodies/player_script.h"
#include "endless/eless_player_script.h"
#include "endless_autopilot/endless_autopilot.h"
#include "engine/components/button.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "headless/headless_runtime.h"
#include "level/gameplay_script.h"
#include "level/gameplay_validation.h"
#include "level/level_ghost.h"
#include "levels/played_runs.h"
#include "proof/ghost_rebuild.h"
#include "proof/run_replay.h"
#include "records/run_field.h"
#include "registry/game_types.h"
#include "solver/level_autoplay.h"
#include "solver/level_run.h"
#include "solver/level_solver.h"
#include "storage/stored_keys.h"
#include "support/game_types.h"

namespace orbit {
namespace {

using played::Session;
using played::win_from;
using records::RunEvent;
constexpr int kSecond = played::kSecond;

std::unique_ptr<proof::RunReplayer> replayer() {
  std::string error;
  auto r = proof::RunReplayer::create(ORBIT_SCENES_DIR, testing_support::game_types(), error);
  EXPECT_TRUE(r) << error;
  return r;
}

const ghost::Run* own_ghost(Scene& scene) {
  return scene.find_path("Ghost")->get<level_ghost>()->best();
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
  EXPECT_FALSE(replayed->ghost) << "poses only when asked for";

  // Stepped by slices and tracked: the same outcome, and the very ghost the
  // player's own game recorded of the run.
  ASSERT_TRUE(r->begin(*run, why, proof::Track::ghost)) << why;
  while (!r->step(97)) {
  }
  const auto stepped = r->finish(why);
  ASSERT_TRUE(stepped) << why;
  EXPECT_EQ(stepped->time, replayed->time);
  const ghost::Run* own = own_ghost(s.scene());
  ASSERT_TRUE(own);
  ASSERT_TRUE(stepped->ghost);
  EXPECT_EQ(*stepped->ghost, *own);
}

TEST(RunProof, AGhostRebuiltOffTheFrameLeavesThePlayersOwnRunAsItWas) {
  std::vector<RunEvent> events;
  ASSERT_TRUE(win_from(0, events));
  Session s(0);
  s.play(events, events.back().frame);
  ASSERT_TRUE(s.run_until([&] { return s.won(); }, 3 * kSecond));
  std::string why;
  const auto run = records::parse_run(s.stored_run(0), why);
  ASSERT_TRUE(run) << why;
  auto catalog = SceneCatalog::open(ORBIT_SCENES_DIR, why);
  ASSERT_TRUE(catalog) << why;

  proof::GhostRebuild rebuild(*catalog, testing_support::game_types(), *run);
  // While the rebuild plays on its own thread, the same taps here win in
  // the same time to the bit.
  Session again(0);
  again.play(events, events.back().frame);
  ASSERT_TRUE(again.run_until([&] { return again.won(); }, 3 * kSecond));
  EXPECT_EQ(again.stored_best(0), s.stored_best(0));
  std::optional<proof::GhostRebuild::Outcome> outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(outcome = rebuild.poll()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(outcome->ghost) << outcome->why;
  EXPECT_EQ(*outcome->ghost, *own_ghost(s.scene()));

  // A run on other content comes back with its reason; one given up half
  // way stops without waiting for its end.
  records::Run other = *run;
  other.content ^= 1;
  proof::GhostRebuild refused(*catalog, testing_support::game_types(), other);
  while (!(outcome = refused.poll()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->ghost);
  EXPECT_NE(outcome->why.find("other level content"), std::string::npos) << outcome->why;
  { proof::GhostRebuild dropped(*catalog, testing_support::game_types(), *run); }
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
  std::vector<RunEvent> events;
  ASSERT_TRUE(played::lose_then_win(0, 2, events));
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
  if (replayed) {
    EXPECT_NE(replayed->time, s.stored_best(0));
  }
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
      if (std::string(c.what) != "another seed") {
        EXPECT_NE(replayed->time, s.stored_best(0)) << c.what;
      }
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

  // Tracked: the hero's pose in every frame from the last start press to
  // the end, for an endless ghost.
  const auto tracked = r->replay(*run, why, proof::Track::ghost);
  ASSERT_TRUE(tracked) << why;
  EXPECT_EQ(tracked->score, best);
  ASSERT_TRUE(tracked->ghost);
  int32_t last_start = 0;
  for (const RunEvent& e : run->events)
    if (e.kind == RunEvent::Kind::start) last_start = e.frame;
  ASSERT_GT(last_start, 0);
  EXPECT_EQ(tracked->ghost->poses.size(),
            std::min<size_t>(ghost::kMaxFrames, static_cast<size_t>(run->end - last_start + 1)));

  // Its planets come from its seed: another seed builds another course.
  records::Run reseeded = *run;
  reseeded.seed ^= 1;
  const auto elsewhere = r->replay(reseeded, why);
  if (elsewhere) {
    EXPECT_NE(elsewhere->score, best);
  }
}

}  // namespace
}  // namespace orbit
