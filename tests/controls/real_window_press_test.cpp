// A few controls pressed for real: the game runs in its own window on an X
// server (Xvfb, started by run_under_xvfb.sh), and xdotool moves the mouse
// there and clicks, as a player would. The test runs the window's loop
// itself, one frame at a time, so every wait is on what the game says: a
// control is clicked once the window has drawn it standing still at the
// same place for half a second of frames, each click is in the window's
// event queue before the next frame runs (the loop holds meanwhile), so it
// lands in the frame it was meant for, and the run ends as soon as the
// game holds what the presses were for. What each press did is then read
// from the settings file the game stored, the scene and the records
// server. One test starts the game program itself, for what it says on the
// terminal.
#include <SDL.h>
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
#include "engine/components/text_label.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/scene_catalog.h"
#include "engine/settings_store.h"
#include "level/level_ghost.h"
#include "levels/played_runs.h"
#include "proof/run_replay.h"
#include "race/level_race.h"
#include "records/board_run.h"
#include "records/number_format.h"
#include "records/records_fixtures.h"
#include "records/wire.h"
#include "registry/game_types.h"
#include "replay_taps/replay_taps.h"
#include "storage/stored_keys.h"
#include "support/game_types.h"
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

// Where a press with no control clicks: open space in the middle of the
// play area, away from every control, so the game takes it as a tap.
constexpr Vec2 kOpenSpace{kWidth * 0.5f, kHeight * 0.62f};
// Frames between the clicks of a burst: a fifth of a second of game time.
constexpr int kBurstGap = 12;

struct Press {
  std::string scene;    // the scene the control is pressed in
  std::string control;  // object path of the control; empty: a tap at kOpenSpace
  // Once `control` stands still: these controls (on the screen with it)
  // clicked one after another, kBurstGap frames apart.
  std::vector<std::string> burst = {};
  // Clicked only once this holds too (what the control offers has come).
  std::function<bool(Scene&)> ready = nullptr;
  // Then clicked as soon as this holds of the scene as it stands; the scene's
  // next frame (frame_count() + 1) takes the click.
  std::function<bool(Scene&)> when = nullptr;
};

// How a run goes besides its presses: the advertising, what is stored
// before the game starts, the records server and the frames it may take.
struct RunOptions {
  AdMode ads = AdMode::never;
  std::optional<float> volume;
  std::string username = "anna";
  std::string token;        // the registration's secret, stored as the game keeps it
  std::string records_url;  // none: every exchange fails
  int frame_bound = kFrameBound;
  // Where to save a picture of the screen once the run is done.
  std::optional<std::filesystem::path> screenshot;
};

// Clicks at `at` (window pixels) and holds the caller until SDL has the
// whole click in its event queue, so the very next frame takes it: the game
// waits for the click, never the click for the game, however slow xdotool,
// the X server or the machine are. False when the click never came.
bool click_into_next_frame(Vec2 at) {
  // A search that fails (BadWindow, when it meets a window being made or
  // dropped) has clicked nothing yet: it is tried again.
  bool sent = false;
  for (int tries = 0; tries < 5 && !sent; ++tries) {
    const pid_t clicking = spawn({"xdotool", "search", "--name", "^Orbit Hop$", "mousemove",
                                  "--window", "%1", std::to_string(static_cast<int>(at.x)),
                                  std::to_string(static_cast<int>(at.y)), "click", "1"});
    int status = 0;
    sent = clicking > 0 && waitpid(clicking, &status, 0) == clicking && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }
  if (!sent) return false;
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < bound) {
    SDL_PumpEvents();
    SDL_Event up;
    if (SDL_PeepEvents(&up, 1, SDL_PEEKEVENT, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONUP) == 1)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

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
    store.set_string(keys::username, run.username);
    if (!run.token.empty()) store.set_string(keys::user_token, run.token);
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
  std::optional<Vec2> seen;
  int steady = 0;
  // The clicks of the press under way, the next one's index, and the frame
  // of the one before it.
  std::vector<Vec2> targets;
  size_t clicked = 0;
  int last_click = 0;
  bool finished = false;
  auto deadline = std::chrono::steady_clock::now();
  for (int frame = 0; frame < run.frame_bound && !finished && window->step(); ++frame) {
    Scene* now = game.scene();
    if (clicked < targets.size()) {
      if (frame - last_click >= kBurstGap) {
        const bool in = click_into_next_frame(targets[clicked++]);
        EXPECT_TRUE(in) << "a click of the burst did not reach the window";
        if (!in) break;
        last_click = frame;
        if (clicked == targets.size()) ++next;
      }
    } else if (next < presses.size()) {
      const Press& press = presses[next];
      const bool here = now && now->name() == press.scene;
      const auto at = !here                   ? std::nullopt
                      : press.control.empty() ? std::optional<Vec2>(kOpenSpace)
                                              : centre_of(*now, press.control);
      const bool ready = !press.ready || (now && press.ready(*now));
      steady = at && at == seen && ready ? steady + 1 : 0;
      seen = at;
      const bool still = press.control.empty() || steady >= kSteadyFrames;
      if (at && ready && still && (!press.when || press.when(*now))) {
        targets = {*at};
        for (const std::string& control : press.burst)
          if (const auto also = centre_of(*now, control)) targets.push_back(*also);
        if (!press.burst.empty()) targets.erase(targets.begin());
        EXPECT_EQ(targets.size(), std::max<size_t>(press.burst.size(), 1)) << "off the screen";
        if (targets.empty()) break;
        const bool in = click_into_next_frame(targets.front());
        EXPECT_TRUE(in) << "the click on " << press.control << " did not reach the window";
        if (!in) break;
        clicked = 1;
        last_click = frame;
        seen.reset();
        steady = 0;
        if (clicked == targets.size()) ++next;
      }
    } else {
      finished = done(game, runtime->settings());
    }
    deadline += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(deadline);
  }
  if (finished && run.screenshot) {
    const pid_t taking = spawn({"import", "-window", "root", run.screenshot->string()});
    int status = 0;
    EXPECT_TRUE(taking > 0 && waitpid(taking, &status, 0) == taking && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0)
        << "no picture of the screen (imagemagick's import)";
  }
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
// on the volume buttons a fifth of a second of game time apart, from before
// that moment to well after it, must all reach their buttons: nine rounds
// of up, up, down from silence end at 90% only if no press went to the ad
// (once up, the ad would take every press after it). Once the presses stop,
// the due ad comes up all the same. The gaps are counted in frames: clicks
// spaced by the wall clock drift apart in game time on a loaded machine,
// and a gap of half a second of frames lets the ad come up between two.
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

// Level 1 played for real against a proving records server: the menu, its
// level select and level 1's slot pressed, then PLAY and taps on the play
// area on the frames of level 1's shipped replay, each click held into its
// frame (PLAY in the phase of the physics steps the replay met: five steps
// of 0.02 s fall in six frames). The best goes out with its run; the server
// replays it, keeps it as proven, and its board holds the replayed time,
// which the game's own finish panel then shows on the player's row. A run
// that drifts from the replay (a tap a frame late) is what the server
// replays: the time shown is that of the taps actually played.
struct HonestRun {
  const char* name;
  size_t late_tap;  // which tap of the replay is held back
  int late_by;      // by this many frames
  // The time those taps give. The first tap a frame late still meets the
  // same physics step (one frame in six has none); the second a frame late
  // lands sooner, and the board says 3.6 where the replay's run says 3.7.
  float time;
};

class RealWindowBest : public ::testing::TestWithParam<HonestRun> {};

TEST_P(RealWindowBest, IsProvenByTheServerAndShownWithItsReplayedTime) {
  std::string error;
  const auto taps = level_replay_taps(
      std::filesystem::path(ORBIT_SCENES_DIR) / "level/replays/level_00.scn", error);
  ASSERT_TRUE(taps) << error;
  ASSERT_EQ(taps->size(), 2u);
  std::vector<int64_t> offsets = *taps;
  if (GetParam().late_tap < offsets.size()) offsets[GetParam().late_tap] += GetParam().late_by;

  testing::RecordsServerProcess server({"--rate-limit", "0"},
                                       testing::RecordsServerProcess::Proof::required);
  ASSERT_FALSE(server.base().empty()) << server.output();
  records::testing::Seeder seeder(server.base());
  RunOptions run;
  run.username = "anna";
  run.token = seeder.register_player("anna");
  ASSERT_FALSE(run.token.empty());
  run.records_url = server.base();
  run.frame_bound = 3000;
  run.screenshot = std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                   (std::string("window_level_1_won_") + GetParam().name + ".png");

  // The scene frame PLAY acts in: the replay's frame 0, from which its taps
  // count.
  int64_t start = 0;
  std::vector<Press> presses = {{"MenuScen", "Canvas/MainPanel/LevelModeButton"},
                                {"MenuScen", "Canvas/LevelSelectPanel/Slots/Slot_0/Button_0"}};
  Press play_button{"LevelGameplayScene", "UI/start_to_play_btn"};
  play_button.when = [&](Scene& scene) {
    if (scene.frame_count() % 6 != 1) return false;
    start = static_cast<int64_t>(scene.frame_count()) + 1;
    return true;
  };
  presses.push_back(play_button);
  for (const int64_t offset : offsets) {
    Press tap{"LevelGameplayScene", ""};
    tap.when = [&start, offset](Scene& scene) {
      return start > 0 && static_cast<int64_t>(scene.frame_count()) + 1 == start + offset;
    };
    presses.push_back(tap);
  }
  // The finish panel up, its board drawn from the server's answer with the
  // player's own row in it.
  std::string shown;
  const auto data = play(
      "MenuScen", presses,
      [&](Game& game, SettingsStore&) {
        Scene* scene = game.scene();
        SceneObject* panel = scene ? scene->find_path("UI/raiting_system") : nullptr;
        SceneObject* board = scene ? scene->find_path("UI/raiting_system/board/content") : nullptr;
        if (!panel || !board || !panel->active_in_scene()) return false;
        for (size_t i = 0; i < board->child_count(); ++i) {
          SceneObject& row = board->child(i);
          const TextLabel* time = row.child_count() > 1 ? row.child(0).get<TextLabel>() : nullptr;
          const TextLabel* name = row.child_count() > 1 ? row.child(1).get<TextLabel>() : nullptr;
          if (row.active_in_scene() && time && name && name->text() == "anna") {
            shown = time->text();
            return true;
          }
        }
        return false;
      },
      run);
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  ASSERT_FALSE(shown.empty()) << server.output();

  // What was played, as the server keeps it: PLAY and the taps on the
  // frames they were clicked for, and nothing else.
  const records::BoardRun kept = records::read_board_run(
      false, seeder.get(records::level_run_address(server.base(), 0, "anna")));
  ASSERT_EQ(kept.outcome, records::BoardRunOutcome::run) << kept.why << "\n" << server.output();
  std::vector<records::RunEvent> played = {
      {records::RunEvent::Kind::start, static_cast<int32_t>(start)}};
  for (const int64_t offset : offsets)
    played.push_back({records::RunEvent::Kind::tap, static_cast<int32_t>(start + offset)});
  EXPECT_EQ(kept.run->events, played);

  // Its replay gives the time on the server's board, the game's row and,
  // to the bit, the game's own stored best.
  auto replayer =
      proof::RunReplayer::create(ORBIT_SCENES_DIR, testing_support::game_types(), error);
  ASSERT_TRUE(replayer) << error;
  std::string why;
  const auto replayed = replayer->replay(*kept.run, why);
  ASSERT_TRUE(replayed) << why;
  EXPECT_EQ(replayed->level, 0);
  const std::string tenths = format_tenths(replayed->time);
  EXPECT_EQ(seeder.get(records::level_rating_address(server.base(), 0)), "anna/" + tenths + "/");
  EXPECT_EQ(shown, tenths);
  EXPECT_EQ(stored_float(data, keys::level_record(0).c_str()), replayed->time);
  EXPECT_EQ(stored_int(data, keys::level_record_pending(0).c_str()), 0);
  EXPECT_EQ(replayed->time, GetParam().time);
}

INSTANTIATE_TEST_SUITE_P(RealWindow, RealWindowBest,
                         ::testing::Values(HonestRun{"as_its_replay", 0, 0, 3.6599972f},
                                           HonestRun{"first_tap_a_frame_late", 0, 1, 3.6599972f},
                                           HonestRun{"second_tap_a_frame_late", 1, 1, 3.6399972f}),
                         [](const ::testing::TestParamInfo<HonestRun>& honest) {
                           return std::string(honest.param.name);
                         });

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
  // Searched for again until found: a search that meets a window the game
  // is just making or dropping (SDL makes a few while it starts) fails with
  // BadWindow rather than waiting on.
  bool found = false;
  int status = 0;
  for (int tries = 0; tries < 400 && !found; ++tries) {
    const pid_t search = spawn({"xdotool", "search", "--name", "^Orbit Hop$"});
    found = search > 0 && waitpid(search, &status, 0) == search && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0;
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(found) << "no window in 20 s";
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
