// The run controller of endless mode, on the scene object "script": whether a
// run is in progress, the generation of the course one planet per request,
// the camera's target and the backdrop's drift.
//
// Other classes never keep a pointer to it; they look up "script" each time
// and read or write `is_play` and `step` directly. Generation always places
// the new planet from `old_planet`; when that planet has already removed
// itself, the position it had when it was placed is used, so the course never
// jumps back to the origin.
//
// A daily run (the scene's seed is a day's, records/daily_course.h) draws its
// course from a generator of its own, started afresh from the seed at every
// start: every run of the day meets the same planets whatever the other
// draws of the scene (the hero's blinks) and whenever the taps come.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/random.h"
#include "engine/reflection.h"
#include "records/run_field.h"

namespace orbit {

class edless_gameplay_script : public Behaviour {
 public:
  static constexpr const char* type_name = "edless_gameplay_script";
  static void describe(Reflector<edless_gameplay_script>& r);

  // Distance from one planet to the next, and the planes of planets and camera.
  static constexpr float kPlacementStep = 11.5f;
  static constexpr float kPlanetZ = 10.0f;
  static constexpr float kCameraSetBack = 7.2f;
  static constexpr float kCameraZ = -3.0f;
  static constexpr float kRunSpinSpeed = 7.1f;
  static constexpr float kSpinGaugeLimit = 7.2f;
  static constexpr float kSpinGaugeStep = 0.1f;
  static constexpr float kBackdropCreep = 0.0001f;

  bool is_play = false;
  TemplateRef small_planet;
  TemplateRef medium_planet;
  TemplateRef big_planet;
  int32_t step = 0;
  Ref<SceneObject> planet;
  Ref<SceneObject> MainCamera;
  Ref<SceneObject> camera_rotation;
  float camera_speed = 0;
  float camera_rotate_speed = 0;
  Vec3 Camera_dir;
  Ref<SceneObject> old_planet;
  float rotate_speed = 0;
  Ref<SceneObject> player;
  Ref<SceneObject> planet_indicator;
  float planet_pos_x = 0;
  float camera_rand_rotation = 0;
  Ref<SceneObject> player_start_pos;
  bool is_right = false;
  bool is_left = false;
  float anim_speed = 0;
  Ref<SceneObject> internet_lose_window;
  Ref<SceneObject> univers;
  float univers_rotate_speed = 0;
  Ref<SceneObject> canvas_intro;
  Ref<SceneObject> loading;
  // Where `old_planet` stood when it was last assigned: the placement origin
  // once that planet has removed itself.
  Vec3 old_planet_position;

  void press_to_start();
  void home_btn();
  void PlanetGeneration();

  // The scene's input from its load up to this frame, sent with a best as
  // its proof; empty past the bounds of a run.
  std::string run_field() const;
  // The UTC day whose course this scene plays; none in an ordinary run.
  std::optional<int64_t> daily_day() const;

  std::string validate() const override;
  void start() override;
  void frame() override;
  void physics_step() override;

 private:
  void place_left(Vec3 origin);
  void place_right(Vec3 origin);
  void aim_camera(Vec3 target, float roll_degrees);
  Vec3 placement_origin() const;
  void show_daily_titles(int64_t day);
  // Where the course's draws come from: the day's own generator in a daily
  // run, else the scene's.
  Random& course();

  records::RunLog run_log_;
  std::optional<Random> daily_course_;
};

}  // namespace orbit
