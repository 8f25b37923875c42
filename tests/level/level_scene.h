// Test support for level mode: the fixture level scene
// (tests/fixtures/level/level_scene.json) under a headless runtime whose
// frames are one physics step long, so a frame count is a step count.
//
// The fixture: level index 0 has a still start planet p0, a moving planet p1
// (shuttling between Markers/p1_a and Markers/p1_b) and a still final planet
// p2 in a column x = 0, 7 apart; level index 1 has q0, an explosive q1 (5 s
// countdown), q2, q3 at x = 20, a black hole at (40, 0) and an asteroid
// spawner flying from (60, 0) to (60, 10). The other levels are empty roots.
// Stray/ holds things to bump into away from every field: an untagged rock,
// an object tagged "asteroid", one tagged "black_hole" (plain colliders) and
// a small untagged dynamic ball.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bodies/planet_script.h"
#include "bodies/player_script.h"
#include "engine/ads/house_ad_provider.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "level/gameplay_script.h"
#include "registry/game_types.h"
#include "support/scene_fixture.h"

namespace orbit::testing {

inline std::string level_scene_with(const std::string& extra_objects = "") {
  std::string objects = R"({"include": ")" ORBIT_FIXTURES_DIR R"(/level/level_scene.json"})";
  if (!extra_objects.empty()) objects += ", " + extra_objects;
  return R"({"objects": [)" + objects + "]}";
}

class LevelScene {
 public:
  using Setup = std::function<void(LevelScene&)>;

  // `before_start` runs after loading and before the first frame (stored
  // settings, ads) so that the starts see it.
  explicit LevelScene(const Setup& before_start = {}, const std::string& extra_objects = "")
      : fixture(level_scene_with(extra_objects), register_game_types) {
    if (!fixture.loaded()) {
      ADD_FAILURE() << fixture.error_text();
      return;
    }
    fixture.runtime().frame_time = kFixedStep;
    fixture.runtime().services().ads = &ads;
    if (before_start) before_start(*this);
    fixture.frame();
  }

  bool ok() const { return fixture.loaded(); }
  gameplay_script& game() { return fixture.get<gameplay_script>("GamePlayscript"); }
  // The hero moves between parents; the controller's reference follows it.
  player_script& hero() { return *game().player->get<player_script>(); }
  SceneObject& hero_object() { return hero().object(); }
  RigidBody2D& hero_body() { return *hero_object().get<RigidBody2D>(); }
  planet_script& planet(const std::string& path) { return fixture.get<planet_script>(path); }
  SceneObject& object(const std::string& path) { return fixture.object(path); }
  SettingsStore& settings() { return fixture.runtime().settings(); }
  Scene& scene() { return fixture.scene(); }
  bool active(const std::string& path) { return object(path).active_in_scene(); }
  bool logged(const std::string& line) {
    for (const auto& l : fixture.runtime().log().lines())
      if (l == line) return true;
    return false;
  }
  int logged_count(const std::string& line) {
    int n = 0;
    for (const auto& l : fixture.runtime().log().lines()) n += l == line;
    return n;
  }

  void frame(bool tap = false) { fixture.frame(tap); }
  void frames(int n) { fixture.frames(n); }
  // Runs frames until `done` holds; the number of frames run, or -1 when
  // it did not hold within `max` frames.
  int frames_until(const std::function<bool()>& done, int max) {
    for (int n = 1; n <= max; ++n) {
      frame();
      if (done()) return n;
    }
    return -1;
  }
  // The same in seconds of frame time (one frame is one step, 0.02 s).
  float seconds_until(const std::function<bool()>& done, float max_seconds) {
    const int n = frames_until(done, static_cast<int>(max_seconds / kFixedStep) + 2);
    return n < 0 ? -1.0f : static_cast<float>(n) * kFixedStep;
  }

  // Puts the hero at a world position, at rest.
  void place_hero(Vec3 at) {
    hero_object().transform().set_position(at);
    hero_body().set_velocity({0, 0});
  }
  // Puts the hero against one of the Stray/ objects (radius 0.5).
  void bump_into(const std::string& path) {
    const Vec3 at = object(path).transform().position();
    place_hero({at.x, at.y + 0.75f, at.z});
    frame();
  }
  // Sets the hero down on the top of an active planet (surface radius 1,
  // hero radius 0.3) and runs the frame in which the contact lands it.
  bool land_hero_on(const std::string& path, bool tap_in_landing_frame = false) {
    const Vec3 centre = object(path).transform().position();
    place_hero({centre.x, centre.y + 1.28f, centre.z});
    frame(tap_in_landing_frame);
    return hero().planet.get() == &object(path) || tap_in_landing_frame;
  }

  HouseAdProvider ads{AdMode::instant};
  SceneFixture fixture;
};

}  // namespace orbit::testing
