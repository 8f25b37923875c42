// The endless scene as shipped: it loads, it has the objects and controls
// the code relies on, its planets never share a gravity area with a
// neighbour, and it is tuned so that a player who taps when facing the next
// planet gets there in time, however long the run.
#include <gtest/gtest.h>

#include <cmath>

#include "backends/render/camera_view.h"
#include "backends/render/ui_layout.h"
#include "endless/edless_gameplay_script.h"
#include "endless/edless_planet_script.h"
#include "endless/eless_player_script.h"
#include "endless/first_planet.h"
#include "endless_autopilot/endless_autopilot.h"
#include "engine/components/button.h"
#include "engine/components/camera.h"
#include "engine/components/text_label.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "headless/headless_runtime.h"
#include "registry/game_types.h"

namespace orbit {
namespace {

class EndlessScene : public ::testing::Test {
 protected:
  void SetUp() override {
    RuntimeOptions options;
    options.register_types = register_game_types;
    runtime = std::make_unique<HeadlessRuntime>(
        std::move(options),
        SceneCatalog::of({{"EdlessModeGameplay", std::filesystem::path(ORBIT_SCENES_DIR) /
                                                     "endless/EdlessModeGameplay.json"}}));
    std::vector<SceneError> errors;
    const bool loaded = runtime->game().load("EdlessModeGameplay", &errors);
    std::string text;
    for (const auto& e : errors) text += e.to_string() + "\n";
    ASSERT_TRUE(loaded) << text;
  }
  Scene& scene() { return runtime->scene(); }
  edless_gameplay_script& controller() {
    return *scene().find_path("script")->get<edless_gameplay_script>();
  }

  std::unique_ptr<HeadlessRuntime> runtime;
};

TEST_F(EndlessScene, HoldsTheObjectsTheCodeLooksUp) {
  for (const char* name : {"script", "StartPlanet", "FreeSpace", "explotion_1_sound",
                           "explotion_2_sound", "player_start_pos"})
    EXPECT_NE(scene().find(name), nullptr) << name;
  EXPECT_NE(scene().find("StartPlanet")->get<first_planet>(), nullptr);
  EXPECT_FALSE(scene().find("StartPlanet")->get<first_planet>()->is_possible)
      << "receptive only once a run starts";
  SceneObject& camera = *controller().MainCamera;
  EXPECT_NE(camera.get<Camera>(), nullptr);
  EXPECT_EQ(camera.transform().position(), (Vec3{0, 5.81f, -3}));
  EXPECT_EQ(controller().player->parent(), scene().find("FreeSpace"));
  EXPECT_TRUE(controller().planet_indicator->is_ancestor_of(
      controller().player->get<eless_player_script>()->planet_count_txt->object()));
}

TEST_F(EndlessScene, ItsControlsStartARunAndLeaveForTheMenu) {
  runtime->frame();
  Button* start = scene().find_path("canvas_intro/start_button")->get<Button>();
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->press());
  EXPECT_TRUE(controller().is_play);
  Button* home = scene().find_path("home_button")->get<Button>();
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->press());
  EXPECT_TRUE(controller().loading->active_self());
}

TEST_F(EndlessScene, NeighbouringPlanetsNeverShareAGravityArea) {
  for (const TemplateRef* kind :
       {&controller().small_planet, &controller().medium_planet, &controller().big_planet}) {
    SceneObject* planet = scene().instantiate(*kind);
    ASSERT_NE(planet, nullptr);
    EXPECT_TRUE(planet->get<edless_planet_script>()->is_possible) << kind->name();
    int areas = 0, surfaces = 0;
    for (const auto& c : planet->components()) {
      const auto* circle = dynamic_cast<const CircleCollider2D*>(c.get());
      if (!circle) continue;
      if (circle->is_trigger()) {
        ++areas;
        EXPECT_LT(circle->radius, 11.5f / 2) << kind->name();
      } else {
        ++surfaces;
      }
    }
    EXPECT_EQ(areas, 1) << kind->name();
    EXPECT_EQ(surfaces, 1) << kind->name();
    EXPECT_GT(planet->get<RigidBody2D>()->mass(), 0) << kind->name();
  }
}

TEST_F(EndlessScene, ATapFacingTheNextPlanetGetsThereInTimeAndNothingPilesUp) {
  EndlessAutopilot bot(*runtime);
  ASSERT_TRUE(bot.play_until(30, 6000));
  const size_t early_peak = bot.tally().peak_live_objects;
  ASSERT_TRUE(bot.play_until(300, 60000));
  EXPECT_EQ(bot.tally().drift_losses, 0);
  EXPECT_LT(bot.tally().longest_flight_seconds, 1.1f);
  EXPECT_EQ(bot.tally().peak_live_objects, early_peak) << "live objects grew with the run";
}

// The largest solid circle on a body: what a player sees of a planet.
float body_radius(const SceneObject& o) {
  float r = 0;
  for (const auto& c : o.components())
    if (const auto* circle = dynamic_cast<const CircleCollider2D*>(c.get()))
      if (!circle->is_trigger()) r = std::max(r, circle->radius);
  return r;
}

// What a player must see to play: the hero always, and the planet it is to
// leap to. The camera follows only while the hero sits on a planet, so the
// planet after next, created during the flight, can lie beyond the picture
// at the landing; it must come into the clear quicker than a player reacts
// (0.15 s) and stay there through the leap towards it.
TEST_F(EndlessScene, TheNextPlanetAndTheHeroStayInTheClearThroughALongRun) {
  // The hero's drawn body, and a planet's surface with its rim of light.
  constexpr float kHeroRadius = 0.7f, kPlanetRim = 0.15f;
  constexpr int kFramesToComeIntoView = 9;
  EndlessAutopilot bot(*runtime);
  Ref<SceneObject> ahead;
  int hidden_since_landing = 0;
  int64_t checked = 0;
  while (bot.tally().planets_reached < 300) {
    ASSERT_LT(bot.tally().frames, 60000u);
    bot.play_frame();
    edless_gameplay_script& run = controller();
    if (!run.is_play) {
      ahead = {};
      continue;
    }
    const eless_player_script& hero = *run.player->get<eless_player_script>();
    if (hero.reached && hero.planet && !run.planet.same_target(hero.planet.get()))
      ahead = Ref<SceneObject>(run.planet.get());
    const uint64_t frame = bot.tally().frames;
    // The canvas and the picture keep their shape in every window, so the
    // full-size canvas stands for all of them.
    const render::Viewport viewport(1080, 1920);
    const auto view = render::scene_view(scene(), viewport);
    ASSERT_TRUE(view.has_value());
    const render::UiLayout hud = render::layout_ui(scene(), viewport);
    auto clear = [&](const SceneObject& o, float radius) {
      const Vec2 c = o.transform().position().xy();
      return render::disc_in_picture(viewport, *view, c, radius) &&
             !render::disc_under_ui(hud, *view, c, radius);
    };
    ASSERT_TRUE(clear(*run.player, kHeroRadius))
        << "the hero is hidden or out of the picture at frame " << frame;
    ++checked;
    if (!ahead) continue;
    if (clear(*ahead, body_radius(*ahead) + kPlanetRim)) {
      hidden_since_landing = 0;
      continue;
    }
    ASSERT_TRUE(hero.reached) << "the planet the hero leaps to is hidden at frame " << frame;
    ASSERT_LE(++hidden_since_landing, kFramesToComeIntoView)
        << "the next planet stays hidden after the landing, at frame " << frame;
  }
  EXPECT_GT(checked, 10000);
}

}  // namespace
}  // namespace orbit
