// Every control a player can see is pressed where it is drawn, through the
// window's own input path (SDL mouse and finger events into the input
// collector, then the frame's press routing), at a phone-sized window, a
// full-HD one and a square one with bars. Each press must run the control's
// own binding (a button's operation, a field taking the focus) and must not
// reach the game as a tap.
//
// A moment of the game is a scenario script that leads there from a fresh
// start; every control is pressed from its own fresh run of that script, so
// what one press changes (a panel switched, a scene left) never hides the
// next control.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/render/control_router.h"
#include "backends/render/visible_controls.h"
#include "backends/window/input.h"
#include "engine/components/button.h"
#include "engine/components/text_field.h"
#include "engine/scene.h"
#include "headless/headless_runtime.h"
#include "headless/scenario/interpreter.h"
#include "registry/game_types.h"

namespace orbit {
namespace {

struct Moment {
  const char* name;
  std::string script;
};
void PrintTo(const Moment& moment, std::ostream* os) {
  *os << moment.name;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where a player has registered already; ads stay away so that nothing
// covers the moment.
constexpr const char* kRegistered = "ads never\npref string username \"anna\"\n";

std::vector<Moment> moments() {
  const std::string menu = std::string(kRegistered) + "load MenuScen\nframes 10\n";
  const std::string level =
      std::string(kRegistered) + "pref int level_index 0\nload LevelGameplayScene\nframes 30\n";
  const std::string endless = std::string(kRegistered) + "load EdlessModeGameplay\nframes 30\n";
  return {
      {"registration", "ads never\nload RegistrationScene\nframes 10\n"},
      {"intro", std::string(kRegistered) + "load IntroScen\nframes 30\n"},
      {"menu", menu},
      {"menu_levels", menu + "click Canvas/MainPanel/LevelModeButton\nframes 10\n"},
      {"menu_endless", menu + "click Canvas/MainPanel/EndlessModeButton\nframes 10\n"},
      {"menu_settings", menu + "click Canvas/MainPanel/SettingsButton\nframes 10\n"},
      {"level_idle", level},
      {"level_run", level + "click UI/start_to_play_btn\nframes 20\n"},
      // A leap well after the window in which one lands on the next planet
      // (frames 45-68 of the replay): it drifts off.
      {"level_lost", level + "click UI/start_to_play_btn\nframes 100\ntap\nframes 400\n"},
      // The first level's replay, then the rating panel's delay.
      {"level_won",
       "ads never\npref string username \"anna\"\n" +
           read_file(std::filesystem::path(ORBIT_SCENES_DIR) / "level/replays/level_00.scn") +
           "frames 240\n"},
      {"endless_idle", endless},
      {"endless_run", endless + "click canvas_intro/start_button\nframes 20\n"},
  };
}

struct Window {
  int width, height;
  bool touch;  // finger events instead of the mouse
};

std::unique_ptr<HeadlessRuntime> reach(const Moment& moment) {
  RuntimeOptions options;
  options.scenes_dir = ORBIT_SCENES_DIR;
  options.register_types = register_game_types;
  std::string error;
  auto runtime = HeadlessRuntime::create(std::move(options), error);
  if (!runtime) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  std::stringstream out, err;
  scenario::Interpreter interpreter(*runtime, out, err);
  if (interpreter.run(scenario::parse_script(moment.name, moment.script)) != scenario::kPassed) {
    ADD_FAILURE() << moment.name << ": " << err.str();
    return nullptr;
  }
  return runtime;
}

SDL_Event press_event(const Window& window, Vec2 at) {
  SDL_Event e{};
  if (window.touch) {
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = at.x / static_cast<float>(window.width);
    e.tfinger.y = at.y / static_cast<float>(window.height);
  } else {
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
  }
  return e;
}

class PressEveryControl : public ::testing::TestWithParam<Moment> {};

TEST_P(PressEveryControl, RunsItsBindingAndIsNoTap) {
  const Moment& moment = GetParam();
  const Window windows[] = {{540, 960, false}, {1080, 1920, true}, {900, 900, false}};
  for (const Window& window : windows) {
    SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
    const render::Viewport viewport(window.width, window.height);
    std::vector<render::VisibleControl> controls;
    {
      auto runtime = reach(moment);
      ASSERT_TRUE(runtime);
      controls = render::visible_controls(runtime->scene(), viewport);
    }
    ASSERT_FALSE(controls.empty()) << "no control to press in " << moment.name;
    for (const render::VisibleControl& control : controls) {
      SCOPED_TRACE(control.path);
      auto runtime = reach(moment);
      ASSERT_TRUE(runtime);
      SceneObject* object = runtime->scene().find_path(control.path);
      ASSERT_NE(object, nullptr);
      Button* button = object->get<Button>();
      TextField* field = object->get<TextField>();

      bool routed = false, took = false, ran = false;
      runtime->game().set_control_router([&](Scene& scene, Vec2 at) {
        routed = true;
        took = render::route_press(scene, viewport, at);
        // Read before the frame ends: the binding may leave the scene.
        ran = field ? field->focused() : button->showing_pressed();
        return took;
      });
      window::InputCollector input;
      input.set_output_size(window.width, window.height);
      input.handle(press_event(window, control.centre), false);
      runtime->game().run_frame(runtime->frame_time, input.next_frame_input());
      EXPECT_TRUE(routed);
      EXPECT_TRUE(took) << "the press became a tap";
      EXPECT_TRUE(ran) << "the binding did not run";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, PressEveryControl, ::testing::ValuesIn(moments()),
                         [](const ::testing::TestParamInfo<Moment>& tested) {
                           return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace orbit
