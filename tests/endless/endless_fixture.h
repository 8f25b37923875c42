// Test support for endless mode: the small endless scene of
// tests/fixtures/endless (controller, hero, start planet, three planet kinds
// told apart by their masses 10, 20 and 30, and a board row) run headless at
// one physics step per frame, with a menu scene to leave to.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "endless/edless_gameplay_script.h"
#include "endless/edless_planet_script.h"
#include "endless/eless_player_script.h"
#include "endless/first_planet.h"
#include "engine/components/button.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "headless/headless_runtime.h"
#include "registry/game_types.h"

namespace orbit::testing {

inline std::filesystem::path endless_fixture_file(const std::string& name) {
  return std::filesystem::path(ORBIT_FIXTURES_DIR) / "endless" / name;
}

class EndlessFixture {
 public:
  explicit EndlessFixture(uint64_t seed = 1) {
    RuntimeOptions options;
    options.seed = seed;
    options.register_types = register_game_types;
    runtime_ = std::make_unique<HeadlessRuntime>(
        std::move(options),
        SceneCatalog::of({{"EdlessModeGameplay", endless_fixture_file("endless_fixture.json")},
                          {"MenuScen", endless_fixture_file("menu_stub.json")}}));
    runtime_->frame_time = kFixedStep;
    std::vector<SceneError> errors;
    loaded_ = runtime_->game().load("EdlessModeGameplay", &errors);
    for (const auto& e : errors) error_text_ += e.to_string() + "\n";
  }

  bool loaded() const { return loaded_; }
  const std::string& error_text() const { return error_text_; }
  HeadlessRuntime& runtime() { return *runtime_; }
  Scene& scene() { return runtime_->scene(); }
  SceneObject& object(const std::string& path) {
    SceneObject* o = scene().find_path(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  void frame(bool tap = false) { runtime_->frame(tap); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  edless_gameplay_script& controller() { return *object("script").get<edless_gameplay_script>(); }
  SceneObject& hero_object() { return *controller().player; }
  eless_player_script& hero() { return *hero_object().get<eless_player_script>(); }
  RigidBody2D& hero_body() { return *hero_object().get<RigidBody2D>(); }
  SceneObject& start_object() { return object("StartPlanet"); }
  first_planet& start_planet() { return *start_object().get<first_planet>(); }

  // Presses the start screen's start control, as a player does.
  void press_start() {
    object("canvas_intro").set_active(true);
    ASSERT_TRUE(object("canvas_intro/start").get<Button>()->press());
  }
  // Starts a run and lets the hero settle on the start planet.
  void start_run_on_start_planet() {
    frame();  // the scene's starts
    press_start();
    // `reached` may still be set from the run before; the planet tells.
    for (int i = 0; i < 200 && !hero().planet.same_target(&start_object()); ++i) frame();
    ASSERT_TRUE(hero().planet.same_target(&start_object()))
        << "the hero never landed on the start planet";
  }

  // Every generated planet in the scene, in hierarchy order.
  std::vector<SceneObject*> generated_planets() {
    std::vector<SceneObject*> out;
    for (const auto& root : scene().roots())
      if (!root->removed() && root->get<edless_planet_script>()) out.push_back(root.get());
    return out;
  }
  // A copy of a planet template, placed at `at`, as generation leaves it.
  SceneObject& make_planet(const std::string& kind, Vec3 at, float anim_speed = 1.1f,
                           float rotate_speed = 7.1f) {
    SceneObject* p = scene().instantiate(scene().template_ref(kind));
    if (!p) throw std::runtime_error("no template " + kind);
    p->transform().set_position(at);
    auto* script = p->get<edless_planet_script>();
    script->anim_speed = anim_speed;
    script->rotate_speed = rotate_speed;
    return *p;
  }
  // Puts the hero just inside the surface of `planet` (radius `surface`)
  // on the side given by `direction`, at rest, so that it touches it in
  // the next physics step.
  void touch(SceneObject& planet, float surface, Vec2 direction = {0, 1}) {
    const Vec3 c = planet.transform().position();
    const Vec2 d = direction.normalized() * (surface + 0.49f);
    hero_object().transform().set_position({c.x + d.x, c.y + d.y, 10});
    hero_body().set_velocity({0, 0});
  }

 private:
  std::unique_ptr<HeadlessRuntime> runtime_;
  bool loaded_ = false;
  std::string error_text_;
};

}  // namespace orbit::testing
