// Racing a board entry's run, in the shipped level scene as a player meets
// it: a proven best of anna's on a real records server, and bob, who has no
// place on that board, offered her run on the idle screen. The control is
// pressed where it is drawn (the frame's own press routing at 540x960); the
// ghost rebuilt from her taps must be the ghost her own game recorded,
// pose for pose, drawn in bob's runs and never written to his ghost file.
// Then each way the fetch can go wrong, from a server that answers as told:
// the control says what happened and the level plays on.
#include "race/level_race.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/render/control_router.h"
#include "backends/render/visible_controls.h"
#include "engine/components/button.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "headless/headless_runtime.h"
#include "level/gameplay_script.h"
#include "level/level_ghost.h"
#include "levels/played_runs.h"
#include "records/number_format.h"
#include "records/records_fixtures.h"
#include "registry/game_types.h"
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
using played::Session;
using records::RunEvent;

level_ghost& ghost_of(Scene& scene) {
  return *scene.find_path("Ghost")->get<level_ghost>();
}

// anna's honest first win of level 0: its run, its time and the ghost her
// own game recorded of it.
struct Honest {
  std::string run;
  float best = 0;
  ghost::Run ghost;
};

const Honest& honest() {
  static const Honest made = [] {
    Honest h;
    std::vector<RunEvent> events;
    EXPECT_TRUE(played::win_from(0, events));
    Session s(0);
    s.play(events, events.back().frame);
    EXPECT_TRUE(s.run_until([&] { return s.won(); }, 3 * played::kSecond));
    h.run = s.stored_run(0);
    h.best = s.stored_best(0);
    if (const ghost::Run* g = ghost_of(s.scene()).best()) h.ghost = *g;
    return h;
  }();
  return made;
}

// bob's game on level 0, headless, talking to `base`, with his settings and
// ghost files in a folder of their own.
class BobsGame {
 public:
  explicit BobsGame(const std::string& base)
      : dir_(std::filesystem::temp_directory_path() /
             ("orbit-race-" + std::to_string(::getpid()) + "-" + std::to_string(serial()++))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    RuntimeOptions options;
    options.scenes_dir = ORBIT_SCENES_DIR;
    options.records_url = base;
    options.data_dir = dir_;
    options.register_types = register_game_types;
    std::string error;
    runtime_ = HeadlessRuntime::create(std::move(options), error);
    EXPECT_TRUE(runtime_) << error;
    runtime_->settings().set_string(keys::username, "bob");
    runtime_->settings().set_int(keys::level_index, 0);
    EXPECT_TRUE(runtime_->game().load("LevelGameplayScene"));
    runtime_->game().set_control_router(
        [this](Scene& scene, Vec2 at) { return render::route_press(scene, viewport_, at); });
  }
  ~BobsGame() {
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  Scene& scene() { return runtime_->scene(); }
  gameplay_script& game() { return *scene().find_path("GamePlayscript")->get<gameplay_script>(); }
  level_race& race() { return *scene().find_path("Race")->get<level_race>(); }
  level_ghost& ghost() { return ghost_of(scene()); }
  const std::string& offer() { return race().offer_text; }
  const std::filesystem::path& dir() const { return dir_; }

  // Frames, in real time (the server answers in real time), until `done`.
  bool until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + orbit::testing::kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      runtime_->frame();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  void frames(int n) { runtime_->frames(n); }
  SettingsStore& settings() { return runtime_->settings(); }
  // Plays `events` by scene frame from the load, as played::Session does.
  void play(const std::vector<RunEvent>& events) {
    for (const RunEvent& e : events) {
      while (static_cast<int64_t>(scene().frame_count()) + 1 < e.frame) runtime_->frame();
      if (e.kind == RunEvent::Kind::tap) {
        runtime_->frame(true);
        continue;
      }
      EXPECT_TRUE(scene().find_path("UI/start_to_play_btn")->get<Button>()->press());
      runtime_->frame();
    }
  }
  // A press where the control is drawn; false when it is not on screen or
  // the press did not reach it.
  bool press(const std::string& path) {
    for (const render::VisibleControl& c : render::visible_controls(scene(), viewport_)) {
      if (c.path != path) continue;
      FrameInput input;
      input.pressed = true;
      input.press_position = c.centre;
      runtime_->game().run_frame(runtime_->frame_time, input);
      return true;
    }
    return false;
  }

 private:
  static int& serial() {
    static int n = 0;
    return n;
  }
  std::filesystem::path dir_;
  render::Viewport viewport_{540, 960};
  std::unique_ptr<HeadlessRuntime> runtime_;
};

TEST(LevelRace, TheRunAheadOnARealServerIsRacedAsTheGhostItsPlayerRecorded) {
  const Honest& anna = honest();
  ASSERT_FALSE(anna.run.empty());
  ASSERT_FALSE(anna.ghost.poses.empty());
  RecordsServerProcess server({"--rate-limit", "0"}, RecordsServerProcess::Proof::required);
  ASSERT_FALSE(server.base().empty()) << server.output();
  records::testing::Seeder seeder(server.base());
  const std::string token = seeder.register_player("anna");
  ASSERT_EQ(seeder.level_record("anna", token, format_tenths(anna.best), 0, anna.run), 200)
      << server.output();

  BobsGame bob(server.base());
  const std::string offered = "RACE anna (" + format_tenths(anna.best) + ")";
  ASSERT_TRUE(bob.until([&] { return bob.offer() == offered; })) << bob.offer();
  ASSERT_TRUE(bob.press("UI/race_btn"));
  ASSERT_TRUE(bob.until([&] { return bob.ghost().raced() != nullptr; })) << bob.offer();
  EXPECT_EQ(bob.offer(), "RACING anna - tap to stop");
  EXPECT_EQ(*bob.ghost().raced(), anna.ghost) << "the rebuilt ghost is the one anna's game kept";

  // bob's run shows her ghost where her hero was in the same frame, though
  // he has no best and no ghost of his own.
  ASSERT_TRUE(bob.press("UI/start_to_play_btn"));
  EXPECT_FALSE(bob.scene().find_path("UI/race_btn")->active_self()) << "hidden during a run";
  bob.frames(30);
  SceneObject* look = bob.scene().find_path("Ghost/look");
  ASSERT_TRUE(look->active_self());
  const int32_t at = bob.ghost().run_frame - 1;
  ASSERT_GE(at, 0);
  const ghost::Pose& pose = anna.ghost.poses[static_cast<size_t>(at)];
  EXPECT_EQ(look->transform().position().x, pose.x);
  EXPECT_EQ(look->transform().position().y, pose.y);
  EXPECT_EQ(bob.ghost().best(), nullptr);
  bob.ghost().flush_files();
  EXPECT_FALSE(std::filesystem::exists(ghost::file_path(bob.dir(), 0)))
      << "a raced run is never written as the player's ghost";
}

// bob ties anna's time with her own taps: his panel offers her run, just
// ahead of his on the board. A won level's panel leads only on, so the race
// loads the level again and goes on from its idle screen.
TEST(LevelRace, TheFinishPanelOffersTheRunJustAheadAndRacesItOnTheSameLevel) {
  const Honest& anna = honest();
  ASSERT_FALSE(anna.run.empty());
  std::string why;
  const auto run = records::parse_run(anna.run, why);
  ASSERT_TRUE(run) << why;
  RecordsServerProcess server({"--rate-limit", "0"}, RecordsServerProcess::Proof::required);
  ASSERT_FALSE(server.base().empty()) << server.output();
  records::testing::Seeder seeder(server.base());
  ASSERT_EQ(seeder.level_record("anna", seeder.register_player("anna"), format_tenths(anna.best), 0,
                                anna.run),
            200);

  BobsGame bob(server.base());
  bob.settings().set_string(keys::user_token, seeder.register_player("bob"));
  bob.play(run->events);
  ASSERT_TRUE(bob.until([&] { return bob.scene().find_path("UI/raiting_system")->active_self(); }));
  const std::string offered = "RACE anna (" + format_tenths(anna.best) + ")";
  ASSERT_TRUE(bob.until([&] {
    return bob.game().board_place && bob.offer() == offered &&
           bob.scene().find_path("UI/race_btn")->active_self();
  })) << bob.offer();
  EXPECT_EQ(bob.game().board_place->rank, 2) << "a tie ranks after the earlier run";

  ASSERT_TRUE(bob.press("UI/race_btn"));
  ASSERT_TRUE(bob.until([&] { return bob.ghost().raced() != nullptr; })) << bob.offer();
  EXPECT_FALSE(bob.scene().find_path("UI/raiting_system")->active_self()) << "a fresh load";
  EXPECT_EQ(bob.game().level_index, 0);
  EXPECT_TRUE(bob.scene().find_path("UI/start_to_play_btn")->active_self());
  EXPECT_EQ(*bob.ghost().raced(), anna.ghost);
  EXPECT_EQ(bob.settings().get_string(keys::race_request), "") << "read once";
}

// What bob's control says when the run exchange answers `reply`.
struct FetchCase {
  const char* name;
  std::function<void(Exchange&)> reply;
  std::string says;
};

std::string other_content_run() {
  std::string why;
  auto run = records::parse_run(honest().run, why);
  EXPECT_TRUE(run) << why;
  run->content ^= 1;
  return records::encode_run(*run);
}

std::string losing_run() {
  std::string why;
  auto run = records::parse_run(honest().run, why);
  EXPECT_TRUE(run) << why;
  run->events.pop_back();  // the last leap is left out: no win at the end
  return records::encode_run(*run);
}

TEST(LevelRace, AFetchThatFailsSaysSoAndTheLevelPlaysOn) {
  const std::vector<FetchCase> cases = {
      {"network lost", [](Exchange& ex) { ex.hang_up(); }, "Offline: anna's run can't load"},
      {"error status", [](Exchange& ex) { ex.reply(503, "Service Unavailable", "busy"); },
       "The server won't hand out anna's run"},
      {"no proven run", [](Exchange& ex) { ex.reply(200, "OK", "no proven run"); },
       "anna has no proven run to race"},
      {"garbled", [](Exchange& ex) { ex.reply(200, "OK", "1.L0.zz.<script>"); },
       "anna's run cannot be read"},
      {"past the frame cap", [](Exchange& ex) { ex.reply(200, "OK", "1.L0.1.1.2147483647.5t"); },
       "anna's run cannot be read"},
      {"other content", [run = other_content_run()](Exchange& ex) { ex.reply(200, "OK", run); },
       "anna's run is from another version of the game"},
      {"does not win", [run = losing_run()](Exchange& ex) { ex.reply(200, "OK", run); },
       "anna's run does not replay here"},
  };
  for (const FetchCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](Exchange& ex, const SeenRequest& r) {
      if (r.target.find("get_level_raiting.php") != std::string::npos)
        return ex.reply(200, "OK", "anna/3.9/carl/4.4/");
      if (r.target.find("get_level_place.php") != std::string::npos)
        return ex.reply(200, "OK", "not ranked");
      if (r.target.find("get_level_run.php?level_index=0&username=anna") != std::string::npos)
        return c.reply(ex);
      ex.reply(404, "Not Found", "no such path");
    });
    BobsGame bob(server.base());
    ASSERT_TRUE(bob.until([&] { return bob.offer() == "RACE anna (3.9)"; })) << bob.offer();
    ASSERT_TRUE(bob.press("UI/race_btn"));
    ASSERT_TRUE(bob.until([&] { return bob.offer() == c.says; })) << bob.offer();
    EXPECT_EQ(bob.ghost().raced(), nullptr);
    ASSERT_TRUE(bob.press("UI/start_to_play_btn"));
    bob.frames(5);
    EXPECT_TRUE(bob.game().is_play) << "the level plays on";
  }
}

TEST(LevelRace, TheOfferNamesWhoIsAheadOrSaysWhyThereIsNone) {
  struct OfferCase {
    const char* name;
    std::string board, place, says;
  };
  const std::vector<OfferCase> cases = {
      {"first place for the unranked", "anna/3.9/carl/4.4/", "not ranked", "RACE anna (3.9)"},
      {"the run just ahead", "anna/3.9/carl/4.4/bob/5.0/", "3/3/5.0/carl/4.4/2/",
       "RACE carl (4.4)"},
      {"bob leads", "bob/3.1/anna/3.9/", "1/2/3.1/", "You lead this level: no one to race"},
      {"an empty board", "", "not ranked", "No times to race yet"},
  };
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](Exchange& ex, const SeenRequest& r) {
      if (r.target.find("get_level_raiting.php") != std::string::npos)
        return ex.reply(200, "OK", c.board);
      if (r.target.find("get_level_place.php") != std::string::npos)
        return ex.reply(200, "OK", c.place);
      ex.reply(404, "Not Found", "no such path");
    });
    BobsGame bob(server.base());
    EXPECT_TRUE(bob.until([&] { return bob.offer() == c.says; })) << bob.offer();
  }
  // No server at all.
  BobsGame offline("http://127.0.0.1:1");
  EXPECT_TRUE(offline.until([&] { return offline.offer() == "Offline: no run to race"; }))
      << offline.offer();
}

}  // namespace
}  // namespace orbit
