// Racing the day's best in a daily run, in the shipped endless scene as a
// player meets it: anna's proven run of the day on a real records server is
// fetched by bob's game at the start screen, rebuilt off the frame, and its
// ghost drawn in bob's run where anna's hero was in the same frame of hers,
// while bob's own run plays to the same input and score as it would with no
// ghost at all. Then each way the fetch can go wrong, from a server that
// answers as told: the start screen says so and the run plays on, ghostless.
#include "race/daily_race.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "endless/edless_gameplay_script.h"
#include "endless/eless_player_script.h"
#include "endless_autopilot/endless_autopilot.h"
#include "engine/components/text_label.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "headless/headless_runtime.h"
#include "records/daily_course.h"
#include "records/records_fixtures.h"
#include "registry/game_types.h"
#include "storage/ghost_settings.h"
#include "storage/stored_keys.h"
#include "support/loopback_server.h"
#include "support/records_server_process.h"

namespace orbit {
namespace {

using namespace std::chrono_literals;
using orbit::testing::Exchange;
using orbit::testing::LoopbackServer;
using orbit::testing::RecordsServerProcess;
using orbit::testing::SeenRequest;

constexpr int64_t kDay = 20821;  // 2027-01-03
constexpr int32_t kPlanets = 3;

std::unique_ptr<HeadlessRuntime> daily_game(const std::string& records_url,
                                            bool ghost_enabled = true) {
  RuntimeOptions options;
  options.scenes_dir = ORBIT_SCENES_DIR;
  options.records_url = records_url;
  options.register_types = register_game_types;
  std::string error;
  auto rt = HeadlessRuntime::create(std::move(options), error);
  EXPECT_TRUE(rt) << error;
  if (!rt) return rt;
  rt->settings().set_string(keys::username, "bob");
  storage::write_ghost_enabled(rt->settings(), ghost_enabled);
  EXPECT_TRUE(rt->game().load("EdlessModeGameplay", nullptr, records::daily_seed(kDay)));
  return rt;
}

edless_gameplay_script& controller_of(HeadlessRuntime& rt) {
  return *rt.scene().find_path("script")->get<edless_gameplay_script>();
}
eless_player_script& hero_of(HeadlessRuntime& rt) {
  return *controller_of(rt).player->get<eless_player_script>();
}
daily_race& race_of(HeadlessRuntime& rt) {
  return *rt.scene().find_path("DailyGhost")->get<daily_race>();
}

ghost::Pose pose_of(const SceneObject& o) {
  const Vec3 at = o.transform().position();
  return {at.x, at.y, at.z, o.transform().rotation().z_degrees()};
}

// The bot's run of the day up to `kPlanets`, as its run field, its score,
// and the hero's pose in every frame from the press of start.
struct Played {
  std::string run;
  int32_t score = 0;
  std::vector<ghost::Pose> poses;
};

// Plays the bot on `rt` until the hero counts kPlanets; `each` sees every
// frame once it has run.
Played play(HeadlessRuntime& rt, const std::function<void()>& each = {}) {
  Played out;
  EndlessAutopilot bot(rt);
  const SceneObject& hero = *controller_of(rt).player;
  for (int frame = 0; frame < 60 * 120 && hero_of(rt).planet_count < kPlanets; ++frame) {
    bot.play_frame();
    if (controller_of(rt).is_play) out.poses.push_back(pose_of(hero));
    if (each) each();
  }
  out.run = controller_of(rt).run_field();
  out.score = hero_of(rt).planet_count;
  return out;
}

// anna's run of the day, played where no server hears of it.
const Played& anna() {
  static const Played made = [] {
    auto rt = daily_game("");
    return rt ? play(*rt) : Played{};
  }();
  return made;
}

// Frames in real time (the server answers in real time) until `done`; the
// frames it took, or -1.
int until(HeadlessRuntime& rt, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + orbit::testing::kPatience;
  int frames = 0;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    rt.frame();
    ++frames;
    std::this_thread::sleep_for(1ms);
  }
  return frames;
}

TEST(DailyRace, TheDaysBestOnARealServerIsDrawnWhereItsHeroWasAndLeavesTheRunAlone) {
  const Played& a = anna();
  ASSERT_EQ(a.score, kPlanets);
  ASSERT_FALSE(a.poses.empty());
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const int64_t skew = kDay * records::kSecondsPerDay + 12 * 3600 - now;
  RecordsServerProcess server({"--rate-limit", "0", "--clock-skew", std::to_string(skew)},
                              RecordsServerProcess::Proof::required);
  ASSERT_FALSE(server.base().empty()) << server.output();
  records::testing::Seeder seeder(server.base());
  ASSERT_EQ(seeder.daily_record("anna", seeder.register_player("anna"), records::date_text(kDay),
                                a.score, a.run),
            200)
      << server.output();

  auto bob = daily_game(server.base());
  ASSERT_TRUE(bob);
  daily_race& race = race_of(*bob);
  const int waited = until(*bob, [&] { return race.raced() != nullptr; });
  ASSERT_GE(waited, 0) << race.note_text;
  EXPECT_EQ(race.note_text, "Racing the ghost of today's best");
  EXPECT_EQ(bob->scene().find_path("canvas_intro/hint")->get<TextLabel>()->text(), race.note_text);
  EXPECT_EQ(race.raced()->poses, a.poses) << "the rebuilt ghost is anna's hero, frame by frame";
  SceneObject& look = *bob->scene().find_path("DailyGhost/look");
  EXPECT_FALSE(look.active_self()) << "no ghost on the start screen";

  // In bob's run the ghost stands where anna's hero stood in the same frame
  // of hers, and waits at her last pose once past it.
  int checked = 0, misplaced = 0, hidden = 0;
  const Played b = play(*bob, [&] {
    if (race.run_frame < 1) return;
    const size_t k = std::min(static_cast<size_t>(race.run_frame - 1), a.poses.size() - 1);
    ++checked;
    if (!look.active_self()) ++hidden;
    if (!(pose_of(look) == a.poses[k])) ++misplaced;
  });
  EXPECT_GT(checked, static_cast<int>(a.poses.size()) / 2);
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(misplaced, 0);

  // The same game with no server and no ghost, kept as long on its start
  // screen, plays the same run to the same score.
  auto alone = daily_game("");
  ASSERT_TRUE(alone);
  alone->frames(waited);
  const Played c = play(*alone);
  EXPECT_EQ(b.run, c.run);
  EXPECT_EQ(b.score, c.score);
  EXPECT_EQ(b.poses, c.poses);
}

// What bob's start screen says when the daily run exchange answers `reply`.
struct FetchCase {
  const char* name;
  std::function<void(Exchange&)> reply;
  std::string says;
};

std::string anna_changed(const std::function<void(records::Run&)>& change) {
  std::string why;
  auto run = records::parse_run(anna().run, why);
  EXPECT_TRUE(run) << why;
  if (!run) return "";
  change(*run);
  return records::encode_run(*run);
}

TEST(DailyRace, AFetchThatFailsSaysSoOnTheStartScreenAndTheRunPlaysOnWithoutAGhost) {
  const std::string other_content = anna_changed([](records::Run& r) { r.content ^= 1; });
  // A second press of start in the frame after the first, when the control
  // is already gone: the server would never have taken it.
  const std::string not_replayable = anna_changed([](records::Run& r) {
    for (size_t i = 0; i < r.events.size(); ++i)
      if (r.events[i].kind == records::RunEvent::Kind::start) {
        records::RunEvent again = r.events[i];
        again.frame += 1;
        r.events.insert(r.events.begin() + static_cast<std::ptrdiff_t>(i) + 1, again);
        break;
      }
  });
  const std::vector<FetchCase> cases = {
      {"network lost", [](Exchange& ex) { ex.hang_up(); }, "Offline: no ghost of today's best"},
      {"error status", [](Exchange& ex) { ex.reply(503, "Service Unavailable", "busy"); },
       "The server won't hand out today's best run"},
      {"no run yet", [](Exchange& ex) { ex.reply(200, "OK", "no proven run"); },
       "No best run today yet: no ghost to race"},
      {"garbled", [](Exchange& ex) { ex.reply(200, "OK", "1.E.zz.<script>"); },
       "Today's best run cannot be read: no ghost"},
      {"past the frame cap", [](Exchange& ex) { ex.reply(200, "OK", "1.E.1.1.2147483647.5t"); },
       "Today's best run cannot be read: no ghost"},
      {"other content", [&](Exchange& ex) { ex.reply(200, "OK", other_content); },
       "Today's best run is from another version: no ghost"},
      {"does not replay", [&](Exchange& ex) { ex.reply(200, "OK", not_replayable); },
       "Today's best run does not replay here: no ghost"},
  };
  for (const FetchCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](Exchange& ex, const SeenRequest& r) {
      if (r.target.find("get_daily_run.php?daily_date=2027-01-03") != std::string::npos)
        return c.reply(ex);
      if (r.target.find("get_daily_place.php") != std::string::npos)
        return ex.reply(200, "OK", "not ranked");
      ex.reply(200, "OK", "");
    });
    auto bob = daily_game(server.base());
    ASSERT_TRUE(bob);
    daily_race& race = race_of(*bob);
    ASSERT_GE(until(*bob, [&] { return race.note_text == c.says; }), 0) << race.note_text;
    EXPECT_EQ(race.raced(), nullptr);
    const Played b = play(*bob);
    EXPECT_EQ(b.score, kPlanets) << "the run plays on";
    EXPECT_FALSE(bob->scene().find_path("DailyGhost/look")->active_self());
  }
}

TEST(DailyRace, NoGhostIsAskedForWithTheGhostSwitchOffOrOutsideADailyRun) {
  int asked = 0;
  LoopbackServer server([&](Exchange& ex, const SeenRequest& r) {
    if (r.target.find("get_daily_run.php") != std::string::npos) ++asked;
    ex.reply(200, "OK", "");
  });
  auto off = daily_game(server.base(), false);
  ASSERT_TRUE(off);
  off->frames(60);
  EXPECT_EQ(race_of(*off).note_text, "");
  EXPECT_EQ(off->scene().find_path("canvas_intro/hint")->get<TextLabel>()->text(),
            "Planets burst a few seconds after you land");

  RuntimeOptions options;
  options.scenes_dir = ORBIT_SCENES_DIR;
  options.records_url = server.base();
  options.register_types = register_game_types;
  std::string error;
  auto ordinary = HeadlessRuntime::create(std::move(options), error);
  ASSERT_TRUE(ordinary) << error;
  ASSERT_TRUE(ordinary->game().load("EdlessModeGameplay"));
  ordinary->frames(60);
  EXPECT_EQ(race_of(*ordinary).note_text, "");
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace orbit
