// A few controls pressed for real: the game runs in its own window on an X
// server (Xvfb, started by run_under_xvfb.sh), and xdotool moves the mouse
// there and clicks, as a player would. The test runs the window's loop
// itself, one frame at a time, so every wait is on what the game says: a
// control is clicked once the window has drawn it standing still at the
// same place for half a second of frames, and the run ends as soon as the
// game holds what the presses were for. What each press did is then read
// from the settings file the game stored. One test starts the game program
// itself, for what it says on the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/render/ui_layout.h"
#include "backends/runtime.h"
#include "backends/window/game_window.h"
#include "content/art/sprite_library.h"
#include "engine/ads/house_ad_provider.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/scene_catalog.h"
#include "engine/settings_store.h"
#include "level/level_ghost.h"
#include "levels/played_runs.h"
#include "race/level_race.h"
#include "records/number_format.h"
#include "records/records_fixtures.h"
#include "registry/game_types.h"
#include "support/records_server_process.h"

extern char** environ;

namespace orbit {
namespace {

// Small enough that the window opens at this size on the X server's
// 1024x1024 screen: a window shrunk to fit would draw every control
// elsewhere than where the clicks are aimed.
constexpr int kWidth = 432, kHeight = 768;
// Frames a control must stand still before it is clicked: what the game
// draws in half a second settles any panel that slides or grows in.
constexpr int kSteadyFrames = 30;
// A run whose presses never land ends here (20 s at 60 frames a second).
constexpr int kFrameBound = 1200;

// Starts a program without waiting for it, its output silenced (xdotool
// prints the windows it found); -1 when it cannot start.
pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int started = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  return started == 0 ? pid : -1;
}

// The centre of the drawn rectangle of `control`, in window pixels, as the
// window lays out the scene now; none while it is not on the screen.
std::optional<Vec2> centre_of(Scene& scene, const std::string& control) {
  const render::Viewport viewport(kWidth, kHeight);
  for (const render::UiNode& node : render::layout_ui(scene, viewport).nodes)
    if (node.object->path() == control) return node.area.centre();
  return std::nullopt;
}

struct Press {
  std::string scene;    // the scene the control is pressed in
  std::string control;  // object path of the control
  // Once `control` stands still: these controls (on the screen with it)
  // clicked one after another in a single xdotool run, a fifth of a second
  // apart, however busy the machine is between two runs.
  std::vector<std::string> burst = {};
  // Clicked only once this holds too (what the control offers has come).
  std::function<bool(Scene&)> ready = nullptr;
};

// How a run goes besides its presses: the advertising and a stored volume.
struct RunOptions {
  AdMode ads = AdMode::never;
  std::optional<float> volume;
  std::string username = "anna";
  std::string records_url;  // none: every exchange fails
};

// Opens the game in a window at `scene`, clicks each press in turn where
// the window draws its control, and runs until `done` holds; returns the
// game's data folder (empty when it could not start).
std::filesystem::path play(const std::string& scene, const std::vector<Press>& presses,
                           const std::function<bool(Game&, SettingsStore&)>& done,
                           const RunOptions& run = {}) {
  const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                     ("orbithop-window-" + std::to_string(getpid()) + "-" + scene);
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  // The stored name lets the menu open.
  {
    Log log;
    SettingsStore store = SettingsStore::open(data / "settings.json", log);
    store.set_string("username", run.username);
    if (run.volume) store.set_float("sound_volume", *run.volume);
  }
  RuntimeSpec spec;
  spec.data_dir = data;
  spec.build.records_url = run.records_url;
  spec.register_types = register_game_types;
  spec.ads = run.ads;
  std::string error;
  auto runtime = Runtime::build(std::move(spec), error);
  auto catalog = SceneCatalog::open(ORBIT_SCENES_DIR, error);
  if (!runtime || !catalog) {
    ADD_FAILURE() << error;
    return {};
  }
  const SpriteLibrary sprites(kArtSeed);
  Game game(runtime->services(), std::move(*catalog));
  if (!game.load(scene)) {
    ADD_FAILURE() << "the scene " << scene << " does not load";
    return {};
  }
  window::WindowOptions options;
  options.width = kWidth;
  options.height = kHeight;
  auto window = window::GameWindow::open(options, error);
  if (!window) {
    ADD_FAILURE() << error;
    return {};
  }
  window->start(game, sprites, runtime->log(), runtime->house_ads(), nullptr, {});

  size_t next = 0;
  pid_t clicking = -1;
  std::optional<Vec2> seen;
  int steady = 0;
  bool finished = false;
  auto deadline = std::chrono::steady_clock::now();
  for (int frame = 0; frame < kFrameBound && !finished && window->step(); ++frame) {
    Scene* now = game.scene();
    if (clicking > 0) {
      // The click is in once xdotool is done; the loop runs on meanwhile,
      // so that the window takes the events as they come.
      int status = 0;
      if (waitpid(clicking, &status, WNOHANG) == clicking) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
        clicking = -1;
        seen.reset();
        steady = 0;
      }
    } else if (next < presses.size()) {
      const Press& press = presses[next];
      const auto at =
          now && now->name() == press.scene ? centre_of(*now, press.control) : std::nullopt;
      const bool ready = !press.ready || (now && press.ready(*now));
      steady = at && at == seen && ready ? steady + 1 : 0;
      seen = at;
      if (steady >= kSteadyFrames) {
        std::vector<std::string> args = {"xdotool", "search", "--name", "^Orbit Hop$"};
        std::vector<Vec2> targets = {*at};
        for (const std::string& control : press.burst)
          if (const auto also = centre_of(*now, control)) targets.push_back(*also);
        if (!press.burst.empty()) targets.erase(targets.begin());
        EXPECT_EQ(targets.size(), std::max<size_t>(press.burst.size(), 1)) << "off the screen";
        for (const Vec2& target : targets) {
          for (std::string arg : {"mousemove", "--window", "%1"}) args.push_back(arg);
          args.push_back(std::to_string(static_cast<int>(target.x)));
          args.push_back(std::to_string(static_cast<int>(target.y)));
          for (std::string arg : {"click", "1", "sleep", "0.2"}) args.push_back(arg);
        }
        clicking = spawn(args);
        EXPECT_GT(clicking, 0) << "cannot start xdotool";
        if (clicking <= 0) break;
        ++next;
      }
    } else {
      finished = done(game, runtime->settings());
    }
    deadline += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(deadline);
  }
  if (clicking > 0) waitpid(clicking, nullptr, 0);
  EXPECT_EQ(window->finish(), 0);
  EXPECT_TRUE(finished) << "after " << next << " of " << presses.size()
                        << " presses the game did not get there";
  return data;
}

// What the game stored, read once its run is over; the folder goes with it.
int stored_int(const std::filesystem::path& data, const char* key) {
  Log log;
  const int value = SettingsStore::open(data / "settings.json", log).get_int(key);
  return value;
}

float stored_float(const std::filesystem::path& data, const char* key) {
  Log log;
  return SettingsStore::open(data / "settings.json", log).get_float(key);
}

struct Cleanup {
  std::filesystem::path dir;
  ~Cleanup() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

TEST(RealWindow, TheSoundControlOpensItsPanelAndMuteIsStored) {
  const auto data = play("MenuScen",
                         {{"MenuScen", "Canvas/MainPanel/SettingsButton"},
                          {"MenuScen", "Canvas/SettingsPanel/Box/MuteButton"}},
                         [](Game&, SettingsStore& s) { return s.get_int("sound_muted") == 1; });
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(stored_int(data, "sound_muted"), 1);
}

TEST(RealWindow, ALevelSlotStartsThatLevel) {
  const auto data = play("MenuScen",
                         {{"MenuScen", "Canvas/MainPanel/LevelModeButton"},
                          {"MenuScen", "Canvas/LevelSelectPanel/Slots/Slot_0/Button_0"}},
                         [](Game& game, SettingsStore&) {
                           return game.scene() && game.scene()->name() == "LevelGameplayScene";
                         });
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(stored_int(data, "level_index"), 0);
  EXPECT_EQ(stored_int(data, "first_login"), 2) << "the menu did start";
}

// Home leaves a run for the menu, whose first start marks the first login:
// the level and endless scenes never write that key.
TEST(RealWindow, HomeDuringALevelRunLeavesForTheMenu) {
  const auto data = play(
      "LevelGameplayScene",
      {{"LevelGameplayScene", "UI/start_to_play_btn"}, {"LevelGameplayScene", "UI/menu_button"}},
      [](Game&, SettingsStore& s) { return s.get_int("first_login") == 2; });
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(stored_int(data, "first_login"), 2);
}

TEST(RealWindow, HomeDuringAnEndlessRunLeavesForTheMenu) {
  const auto data = play(
      "EdlessModeGameplay",
      {{"EdlessModeGameplay", "canvas_intro/start_button"}, {"EdlessModeGameplay", "home_button"}},
      [](Game&, SettingsStore& s) { return s.get_int("first_login") == 2; });
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(stored_int(data, "first_login"), 2);
}

// The menu's first ad falls due about five seconds after it opens. Presses
// on the volume buttons a fifth of a second apart, from before that moment
// to well after it, must all reach their buttons: nine rounds of up, up,
// down from silence end at 90% only if no press went to the ad (once up,
// the ad would take every press after it). Once the presses stop, the due
// ad comes up all the same.
TEST(RealWindow, PressesOnMenuButtonsWhileAnAdIsDueAreNeverTakenByTheAd) {
  Press volume{"MenuScen", "Canvas/SettingsPanel/Box/VolumeUpButton", {}};
  for (int round = 0; round < 9; ++round)
    for (const char* step : {"VolumeUpButton", "VolumeUpButton", "VolumeDownButton"})
      volume.burst.push_back(std::string("Canvas/SettingsPanel/Box/") + step);
  HouseAdProvider* ads = nullptr;
  RunOptions run;
  run.ads = AdMode::house;
  run.volume = 0.0f;
  const auto data = play(
      "MenuScen", {{"MenuScen", "Canvas/MainPanel/SettingsButton", {}}, volume},
      [&](Game& game, SettingsStore&) {
        // The provider the runtime made, found through the game's services.
        if (!ads) ads = dynamic_cast<HouseAdProvider*>(game.services().ads);
        return ads && ads->shows() > 0;
      },
      run);
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  EXPECT_NEAR(stored_float(data, "sound_volume"), 0.9f, 1e-6) << "a press was taken by the ad";
}

// bob, with no place on level 1's board, races the proven best of anna's
// that tops it: the offer's control clicked on the idle screen once it
// names her, and the ghost rebuilt from her taps is the one her own game
// recorded.
TEST(RealWindow, TheRaceOfferRebuildsTheGhostOfTheRunOnTheBoard) {
  std::vector<records::RunEvent> events;
  ASSERT_TRUE(played::win_from(0, events));
  played::Session anna(0);
  anna.play(events, events.back().frame);
  ASSERT_TRUE(anna.run_until([&] { return anna.won(); }, 3 * played::kSecond));
  const ghost::Run* own = anna.scene().find_path("Ghost")->get<level_ghost>()->best();
  ASSERT_TRUE(own);

  testing::RecordsServerProcess server({"--rate-limit", "0"},
                                       testing::RecordsServerProcess::Proof::required);
  ASSERT_FALSE(server.base().empty()) << server.output();
  records::testing::Seeder seeder(server.base());
  ASSERT_EQ(seeder.level_record("anna", seeder.register_player("anna"),
                                format_tenths(anna.stored_best(0)), 0, anna.stored_run(0)),
            200);

  const std::string offered = "RACE anna (" + format_tenths(anna.stored_best(0)) + ")";
  auto race_of = [](Scene& scene) { return scene.find_path("Race")->get<level_race>(); };
  std::optional<ghost::Run> raced;
  std::string said;
  RunOptions run;
  run.username = "bob";
  run.records_url = server.base();
  Press offer{"LevelGameplayScene", "UI/race_btn"};
  offer.ready = [&](Scene& scene) { return race_of(scene)->offer_text == offered; };
  const auto data = play(
      "LevelGameplayScene", {offer},
      [&](Game& game, SettingsStore&) {
        Scene* scene = game.scene();
        const ghost::Run* g =
            scene ? scene->find_path("Ghost")->get<level_ghost>()->raced() : nullptr;
        if (g) raced = *g;
        if (scene) said = race_of(*scene)->offer_text;
        return g != nullptr;
      },
      run);
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  ASSERT_TRUE(raced) << "the offer says: " << said;
  EXPECT_EQ(*raced, *own);
  EXPECT_FALSE(std::filesystem::exists(ghost::file_path(data, 0)));
}

// A window asked taller than the screen opens smaller, and says so in one
// line on the terminal; that line is all the terminal gets, with sound on
// and no sound card (the sound libraries' own complaints stay off it).
TEST(RealWindow, AWindowShrunkToFitTheScreenSaysSo) {
  const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                     ("orbithop-window-" + std::to_string(getpid()) + "-size");
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  Cleanup cleanup{data};
  const std::string err = (data / "stderr.txt").string();
  std::vector<std::string> game = {ORBITHOP,      "--scene", "MenuScen", "--data-dir",
                                   data.string(), "--ads",   "never",    "--records",
                                   "none",        "--size",  "720x1280"};
  std::vector<char*> argv;
  for (std::string& a : game) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t to_file;
  posix_spawn_file_actions_init(&to_file);
  posix_spawn_file_actions_addopen(&to_file, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT, 0644);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, ORBITHOP, &to_file, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&to_file);
  ASSERT_EQ(started, 0) << "cannot start " << ORBITHOP;
  const pid_t search = spawn({"xdotool", "search", "--sync", "--name", "^Orbit Hop$"});
  int status = 0;
  if (search > 0) waitpid(search, &status, 0);
  EXPECT_TRUE(search > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no window";
  // Frames run (the first one opens the sound) before the game is stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  std::ifstream in(err);
  std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("orbithop: window: 720x1280 does not fit the screen's"), std::string::npos)
      << said;
  EXPECT_NE(said.find("opened at "), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace orbit
