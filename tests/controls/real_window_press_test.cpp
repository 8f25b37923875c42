// A few controls pressed for real: the game runs in its own window on an X
// server (Xvfb, started by run_under_xvfb.sh), and xdotool moves the mouse
// there and clicks, as a player would. Where to click comes from the same
// layout the window draws, worked out headless at the same moment of the
// game; what each press did is read afterwards from the settings the game
// stored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

// Starts the game in a window at `scene`, clicks each press in turn a
// moment apart, and waits for the game to end; returns its data folder.
std::filesystem::path play(const std::string& scene, const std::vector<Press>& presses) {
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
  }
  const std::string shot = (data / "end.png").string();
  std::vector<std::string> game = {
      ORBITHOP,    "--scene", scene,    "--data-dir", data.string(),  "--mute", "--ads",    "never",
      "--records", "none",    "--size", "540x960",    "--screenshot", shot,     "--frames", "420"};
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
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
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

}  // namespace
}  // namespace orbit
