// The shipped level scene's controls and panels, played for real: a lost
// run retried from the lose panel, a won level followed by the next from
// the rating panel (with the theme change it brings), and the finale after
// the last level with its way back to the menu. Each winning run plays the
// level's replay, so the checks hold whatever taps the solver last chose.
#include <gtest/gtest.h>

#include <string>

#include "bodies/player_script.h"
#include "engine/components/audio_source.h"
#include "engine/components/button.h"
#include "engine/components/sprite_renderer.h"
#include "engine/components/text_label.h"
#include "engine/components/ui_rect.h"
#include "engine/math.h"
#include "engine/scene.h"
#include "headless/headless_runtime.h"
#include "level/gameplay_script.h"
#include "registry/game_types.h"
#include "solver/level_autoplay.h"
#include "solver/level_run.h"
#include "solver/level_solver.h"

namespace orbit {
namespace {

using solver::LevelRun;

constexpr int kSecond = 60;  // frames

class ShippedLevel {
 public:
  explicit ShippedLevel(int32_t level) : run({ORBIT_SCENES_DIR, level, solver::kReplaySeed}) {}

  Scene& scene() { return *run.runtime().game().scene(); }
  SceneObject& object(const std::string& path) {
    SceneObject* o = scene().find_path(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  bool active(const std::string& path) { return object(path).active_in_scene(); }
  bool press(const std::string& path) { return object(path).get<Button>()->press(); }
  std::string text(const std::string& path) { return object(path).get<TextLabel>()->text(); }
  std::string held_on() {
    const player_script& hero = run.hero();
    return hero.planet ? hero.planet->path() : "";
  }
  // Frames until `done` holds; false when it did not within `max`.
  template <class F>
  bool run_until(F done, int max) {
    for (int n = 0; n < max; ++n) {
      if (done()) return true;
      run.frame();
    }
    return done();
  }
  // Plays the level's replay from the press of the start control to the win.
  bool win() {
    std::string error;
    const auto taps = level_replay_taps(solver::replay_path(ORBIT_SCENES_DIR, run.level()), error);
    if (!taps) {
      ADD_FAILURE() << error;
      return false;
    }
    size_t next = 0;
    while (next < taps->size()) {
      const bool tap = (*taps)[next] == run.frames();
      next += tap;
      run.frame(tap);
    }
    return run_until([&] { return run.won(); }, 2 * kSecond);
  }

  LevelRun run;
};

// The PLAY screen says which level it starts, in screen space; the world
// carries no name of its own that would tilt away with the camera.
TEST(LevelScene, ThePlayScreenNamesTheLevelItStarts) {
  for (int32_t level : {0, 7, 14}) {
    RuntimeOptions options;
    options.scenes_dir = ORBIT_SCENES_DIR;
    options.register_types = register_game_types;
    std::string error;
    auto runtime = HeadlessRuntime::create(std::move(options), error);
    ASSERT_TRUE(runtime) << error;
    runtime->settings().set_int("level_index", level);
    ASSERT_TRUE(runtime->game().load("LevelGameplayScene"));
    runtime->frame();
    Scene& scene = runtime->scene();
    SceneObject* name = scene.find_path("UI/start_to_play_btn/level_name");
    ASSERT_TRUE(name && name->active_in_scene());
    EXPECT_EQ(name->get<TextLabel>()->text(), "LEVEL " + std::to_string(level + 1));
    for (Component* c : *scene.walk_order())
      if (auto* label = dynamic_cast<TextLabel*>(c); label && !label->object().get<UiRect>()) {
        EXPECT_EQ(label->text().find("LEVEL"), std::string::npos) << label->object().path();
      }
  }
}

TEST(LevelScene, ALostRunIsRetriedFromTheLosePanel) {
  ShippedLevel l(0);
  ASSERT_TRUE(l.run.ok()) << l.run.error();
  ASSERT_TRUE(l.run_until([&] { return l.run.stage() == 0 && !l.held_on().empty(); }, 2 * kSecond));
  // A tap while the hero faces away from the next planet misses it.
  const Vec3 first = l.object("Levels/Level_1/planet_00").transform().position();
  const Vec3 second = l.object("Levels/Level_1/planet_01").transform().position();
  ASSERT_TRUE(l.run_until(
      [&] {
        const Vec3 up = l.run.game().player->transform().position() - first;
        const Vec3 ahead = second - first;
        return up.x * ahead.x + up.y * ahead.y < 0;
      },
      10 * kSecond));
  l.run.frame(true);
  ASSERT_TRUE(l.run_until([&] { return !l.run.playing(); }, 3 * kSecond));
  EXPECT_EQ(l.run.stage(), -1);
  EXPECT_TRUE(l.active("LoseCamera"));
  ASSERT_TRUE(l.run_until([&] { return l.active("UI/lose_System"); }, 2 * kSecond));
  EXPECT_FALSE(l.active("LoseCamera"));

  ASSERT_TRUE(l.press("UI/lose_System/retry_btn"));
  EXPECT_FALSE(l.active("UI/lose_System"));
  EXPECT_TRUE(l.active("UI/gamepay_indicators"));
  EXPECT_TRUE(l.run_until([&] { return l.run.stage() == 0 && !l.held_on().empty(); }, 2 * kSecond));
  EXPECT_EQ(l.held_on(), "Levels/Level_1/planet_00");
}

TEST(LevelScene, AWonLevelLeadsToTheNextFromTheRatingPanelInTheNextTheme) {
  ShippedLevel l(3);
  ASSERT_TRUE(l.run.ok()) << l.run.error();
  ASSERT_TRUE(l.win());
  ASSERT_TRUE(l.run_until([&] { return l.active("UI/next_btn"); }, 4 * kSecond));
  EXPECT_TRUE(l.active("UI/raiting_system"));
  EXPECT_TRUE(l.active("UI/menu_indicators"));
  EXPECT_FALSE(l.active("UI/start_to_play_btn"));
  // The panel says what the run took and the best beside it, and no hint
  // about how to start a run stays on it.
  const std::string time = l.text("UI/gamepay_indicators/time_panel/value");
  EXPECT_NE(time, "0.0");
  EXPECT_EQ(l.text("UI/raiting_system/run_time"), "TIME " + time);
  EXPECT_EQ(l.text("UI/raiting_system/best_time"), "BEST " + time) << "a first win is the best";
  EXPECT_FALSE(l.active("UI/start_to_play_btn/press_to_start_btn"));

  ASSERT_TRUE(l.press("UI/next_btn"));
  EXPECT_EQ(l.run.game().level_index, 4);
  EXPECT_TRUE(l.active("UI/shadow"));
  EXPECT_TRUE(l.active("MainCamera/theme_2"));
  EXPECT_FALSE(l.active("MainCamera/theme_1"));
  EXPECT_FALSE(l.active("Levels/Level_4"));
  l.run.frame(true);  // the player's tap lifts the shadow
  EXPECT_FALSE(l.active("UI/shadow"));
  ASSERT_TRUE(l.run_until([&] { return l.held_on() == "Levels/Level_5/planet_00"; }, 2 * kSecond));
  EXPECT_EQ(l.run.stage(), 0);
  // The nebula changes half a second after Next, under the shadow.
  EXPECT_TRUE(l.run_until(
      [&] {
        return l.object("MainCamera/nebula_1").get<SpriteRenderer>()->sprite().name == "nebula_2";
      },
      kSecond));
}

TEST(LevelScene, TheLastLevelEndsInTheFinaleAndFinishLeavesForTheMenu) {
  ShippedLevel l(14);
  ASSERT_TRUE(l.run.ok()) << l.run.error();
  ASSERT_TRUE(l.win());
  ASSERT_TRUE(l.run_until([&] { return l.active("UI/last_anim"); }, kSecond));
  l.run.frame();  // the music starts with its object's first frame
  EXPECT_TRUE(l.object("Sounds/last_win_music").get<AudioSource>()->playing());
  EXPECT_FALSE(l.active("MainCamera/theme_4"));
  EXPECT_FALSE(l.active("UI/next_btn"));

  ASSERT_TRUE(l.run_until([&] { return l.active("UI/finish_btn"); }, 16 * kSecond));
  EXPECT_TRUE(l.active("UI/raiting_system"));
  EXPECT_FALSE(l.active("UI/next_btn"));
  EXPECT_FALSE(l.active("UI/start_to_play_btn/press_to_start_btn"));
  ASSERT_TRUE(l.press("UI/finish_btn"));
  EXPECT_TRUE(l.active("UI/loading"));
  l.run.runtime().frame();
  EXPECT_EQ(l.run.runtime().game().scene()->name(), "MenuScen");
}

}  // namespace
}  // namespace orbit
