// A few controls pressed for real: the game runs in its own window on an X
// server (Xvfb, started by run_under_xvfb.sh), and xdotool moves the mouse
// there and clicks, as a player would. Where to click comes from the same
// layout the window draws, worked out headless at the same moment of the
// game; what each press did is read afterwards from the settings the game
// stored.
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
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/render/ui_layout.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "headless/headless_runtime.h"
#include "headless/scenario/interpreter.h"
#include "registry/game_types.h"

extern char** environ;

namespace orbit {
namespace {

constexpr int kWidth = 540, kHeight = 960;

// The centre of the drawn rectangle of `control`, in window pixels, at the
// moment `script` leads to.
std::optional<Vec2> centre_of(const std::string& script, const std::string& control) {
  RuntimeOptions options;
  options.scenes_dir = ORBIT_SCENES_DIR;
  options.register_types = register_game_types;
  std::string error;
  auto runtime = HeadlessRuntime::create(std::move(options), error);
  if (!runtime) return std::nullopt;
  std::stringstream out, err;
  if (scenario::Interpreter(*runtime, out, err).run(scenario::parse_script("moment", script)) !=
      scenario::kPassed) {
    ADD_FAILURE() << err.str();
    return std::nullopt;
  }
  const render::Viewport viewport(kWidth, kHeight);
  for (const render::UiNode& node : render::layout_ui(runtime->scene(), viewport).nodes)
    if (node.object->path() == control) return node.area.centre();
  ADD_FAILURE() << control << " is not on the screen";
  return std::nullopt;
}

int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Quiet: xdotool prints the windows it found.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int started = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (started != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Press {
  std::string moment;   // scenario script that leads to where the control is pressed
  std::string control;  // object path of the control
};

// How a window run goes: the advertising mode, the pause between two
// clicks, the frames the game runs for and what it has stored beforehand.
struct RunOptions {
  std::string ads = "never";
  int click_gap_ms = 1000;
  int frames = 420;
  float volume = -1;  // stored sound_volume; none when negative
};

// Starts the game in a window at `scene`, clicks each press in turn a
// moment apart, and waits for the game to end; returns its data folder.
std::filesystem::path play(const std::string& scene, const std::vector<Press>& presses,
                           const RunOptions& run_options = {}) {
  std::vector<Vec2> at;
  for (const Press& p : presses) {
    auto c = centre_of(p.moment, p.control);
    if (!c) return {};
    at.push_back(*c);
  }
  const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                     ("orbithop-window-" + std::to_string(getpid()) + "-" + scene);
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  // The stored name lets the menu open; the frames bound the run.
  {
    Log log;
    SettingsStore store = SettingsStore::open(data / "settings.json", log);
    store.set_string("username", "anna");
    if (run_options.volume >= 0) store.set_float("sound_volume", run_options.volume);
  }
  const std::string shot = (data / "end.png").string();
  std::vector<std::string> game = {
      ORBITHOP,       "--scene", scene,      "--data-dir",
      data.string(),  "--mute",  "--ads",    run_options.ads,
      "--records",    "none",    "--size",   "540x960",
      "--screenshot", shot,      "--frames", std::to_string(run_options.frames)};
  std::vector<char*> argv;
  for (std::string& a : game) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, ORBITHOP, nullptr, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << ORBITHOP;
    return {};
  }
  // xdotool waits for the window, then clicks at each place, a second apart
  // so that each press meets the scene it was meant for.
  std::vector<std::string> clicks = {"xdotool", "search", "--sync", "--name", "^Orbit Hop$"};
  std::vector<std::string> find = clicks;
  EXPECT_EQ(run(find), 0) << "no game window appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  for (const Vec2& p : at) {
    std::vector<std::string> click = {"xdotool",
                                      "search",
                                      "--name",
                                      "^Orbit Hop$",
                                      "mousemove",
                                      "--window",
                                      "%1",
                                      std::to_string(static_cast<int>(p.x)),
                                      std::to_string(static_cast<int>(p.y)),
                                      "click",
                                      "1"};
    EXPECT_EQ(run(click), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(run_options.click_gap_ms));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game did not end cleanly";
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

// The lines of the game's log that contain `text`.
int log_lines_with(const std::filesystem::path& data, const std::string& text) {
  std::ifstream in(data / "orbithop.log");
  int found = 0;
  for (std::string line; std::getline(in, line);) found += line.find(text) != std::string::npos;
  return found;
}

struct Cleanup {
  std::filesystem::path dir;
  ~Cleanup() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

constexpr const char* kMenu =
    "ads never\npref string username \"anna\"\nload MenuScen\nframes 30\n";

TEST(RealWindow, TheSoundControlOpensItsPanelAndMuteIsStored) {
  const auto data =
      play("MenuScen", {{kMenu, "Canvas/MainPanel/SettingsButton"},
                        {std::string(kMenu) + "click Canvas/MainPanel/SettingsButton\nframes 30\n",
                         "Canvas/SettingsPanel/Box/MuteButton"}});
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(stored_int(data, "sound_muted"), 1);
}

TEST(RealWindow, ALevelSlotStartsThatLevel) {
  const auto data =
      play("MenuScen", {{kMenu, "Canvas/MainPanel/LevelModeButton"},
                        {std::string(kMenu) + "click Canvas/MainPanel/LevelModeButton\nframes 30\n",
                         "Canvas/LevelSelectPanel/Slots/Slot_0/Button_0"}});
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(stored_int(data, "level_index"), 0);
  EXPECT_EQ(stored_int(data, "first_login"), 2) << "the menu did start";
}

// Home leaves a run for the menu, whose first start marks the first login:
// the level and endless scenes never write that key.
TEST(RealWindow, HomeDuringALevelRunLeavesForTheMenu) {
  const std::string level =
      "ads never\npref int level_index 0\nload LevelGameplayScene\nframes 30\n";
  const auto data = play("LevelGameplayScene",
                         {{level, "UI/start_to_play_btn"},
                          {level + "click UI/start_to_play_btn\nframes 30\n", "UI/menu_button"}});
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(stored_int(data, "first_login"), 2);
}

TEST(RealWindow, HomeDuringAnEndlessRunLeavesForTheMenu) {
  const std::string endless = "ads never\nload EdlessModeGameplay\nframes 30\n";
  const auto data =
      play("EdlessModeGameplay",
           {{endless, "canvas_intro/start_button"},
            {endless + "click canvas_intro/start_button\nframes 30\n", "home_button"}});
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(stored_int(data, "first_login"), 2);
}

// The menu's first ad falls due about five seconds after it opens. Presses
// on the volume buttons a quarter of a second apart, from before that moment
// to well after it, must all reach their buttons: ten steps up from silence
// and ten down again end at silence only if no press went to the ad. Once
// the presses stop, the due ad comes up all the same.
TEST(RealWindow, PressesOnMenuButtonsWhileAnAdIsDueAreNeverTakenByTheAd) {
  const std::string settings =
      std::string(kMenu) + "click Canvas/MainPanel/SettingsButton\nframes 30\n";
  std::vector<Press> presses = {{kMenu, "Canvas/MainPanel/SettingsButton"}};
  for (int i = 0; i < 24; ++i)
    presses.push_back({settings, i < 12 ? "Canvas/SettingsPanel/Box/VolumeUpButton"
                                        : "Canvas/SettingsPanel/Box/VolumeDownButton"});
  RunOptions options;
  options.ads = "house";
  options.click_gap_ms = 250;
  options.frames = 840;
  options.volume = 0;
  const auto data = play("MenuScen", presses, options);
  Cleanup cleanup{data};
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(stored_float(data, "sound_volume"), 0.0f) << "a press was taken by the ad";
  EXPECT_EQ(log_lines_with(data, "ad shown"), 1) << "the due ad came up once the presses stopped";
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
  EXPECT_EQ(run({"xdotool", "search", "--sync", "--name", "^Orbit Hop$"}), 0);
  // Frames run (the first one opens the sound) before the game is stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(pid, SIGTERM);
  int status = 0;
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
