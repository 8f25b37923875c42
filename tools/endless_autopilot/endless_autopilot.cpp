// The endless bot; see endless_autopilot.h.
#include "endless_autopilot/endless_autopilot.h"

#include <cmath>

#include "endless/edless_gameplay_script.h"
#include "endless/edless_planet_script.h"
#include "endless/eless_player_script.h"
#include "endless/first_planet.h"
#include "engine/components/button.h"
#include "engine/scene.h"
#include "headless/headless_runtime.h"

namespace orbit {

namespace {

// Plays endless mode by reading the scene before each frame and answering with a start press or a
// tap. choose_tap first lets press_start act, then wants_tap predicts where the hero will face
// once the coming frame's physics steps have run. play_frame hands that answer to the runtime,
// then count compares the scene with what was remembered from the frame before, which is how
// landings and losses are found.
edless_gameplay_script* controller_of(Scene& scene) {
  SceneObject* script = scene.find("script");
  return script ? script->get<edless_gameplay_script>() : nullptr;
}

float direction_degrees(Vec3 from, Vec3 to) {
  return std::atan2(to.y - from.y, to.x - from.x) * kDegreesPerRadian;
}

float wrapped(float degrees) {
  // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 350 becomes
  // -10 and -190 becomes 170.
  degrees = std::fmod(degrees, 360.0f);
  if (degrees > 180.0f) degrees -= 360.0f;
  if (degrees < -180.0f) degrees += 360.0f;
  return degrees;
}

// Physics steps the next frame will run, from the steps already taken and
// the frame time that has passed (the accumulator's cap is never reached at
// the bot's frame times).
int steps_in_next_frame(const Scene& scene, float frame_time) {
  // pending is time that has passed but is not yet stepped. If a step were 0.02 s, 0.01 s pending
  // and a 1/60 s frame would give one step, and nothing pending would give none. The 1e-9 keeps a
  // sum that rounding left a hair short of a step from losing it.
  const double pending = scene.time() - double(kFixedStep) * double(scene.physics_step_count());
  return int(std::floor((pending + frame_time + 1e-9) / kFixedStep));
}

}  // namespace

EndlessAutopilot::EndlessAutopilot(HeadlessRuntime& runtime, float aim_tolerance_degrees)
    : runtime_(&runtime), frame_time_(runtime.frame_time), tolerance_(aim_tolerance_degrees) {}

float EndlessAutopilot::frame_time() const {
  return runtime_ ? runtime_->frame_time : frame_time_;
}

// runtime_ stays null here, so play_frame and play_until must not be called; the caller runs each
// frame and then calls count_frame for the tally.
EndlessAutopilot::EndlessAutopilot(float frame_time, float aim_tolerance_degrees)
    : frame_time_(frame_time), tolerance_(aim_tolerance_degrees) {}

bool EndlessAutopilot::choose_tap(Scene& scene) {
  press_start(scene);
  const bool tap = wants_tap(scene);
  if (tap && inputs_) *inputs_ += " t" + std::to_string(scene.frame_count());
  return tap;
}

bool EndlessAutopilot::wants_tap(Scene& scene) const {
  edless_gameplay_script* run = controller_of(scene);
  if (!run || !run->is_play || !run->player) return false;
  const eless_player_script* hero = run->player->get<eless_player_script>();
  if (!hero || !hero->reached) return false;
  SceneObject* on = hero->planet.get();
  SceneObject* next = run->planet.get();
  if (!on || !next || on == next) return false;

  // Only while the planet really holds the hero: far out, where floats are
  // coarse, a contact can flicker and report a landing on the planet just
  // left, and a second tap then would skip a planet.
  float spin = 0;
  if (const edless_planet_script* generated = on->get<edless_planet_script>()) {
    if (generated->explosive_time <= 0 || !generated->is_orbite ||
        !generated->player.same_target(run->player.get()))
      return false;
    spin = generated->rotate_speed;
  } else if (const first_planet* start = on->get<first_planet>()) {
    if (!start->player.same_target(run->player.get())) return false;
    spin = start->rotate_speed;
  }
  const Vec3 centre = on->transform().position();
  const float launch_now = direction_degrees(centre, hero->transform().position());
  // rotate_speed counts as degrees per physics step. A hero at 179 with spin 3 and one step to
  // come will be at 182; if the next planet lies at -179, the difference of 361 wraps to 1, which
  // is within a tolerance of 4, so the bot taps.
  const float launch_then = launch_now + spin * float(steps_in_next_frame(scene, frame_time()));
  const float wanted = direction_degrees(centre, next->transform().position());
  return std::fabs(wrapped(launch_then - wanted)) <= tolerance_;
}

void EndlessAutopilot::press_start(Scene& scene) {
  edless_gameplay_script* run = controller_of(scene);
  if (!run || run->is_play) {
    idle_frames_ = 0;
    return;
  }
  // Of the calls without a run, 29 return here and the 30th presses. The count is not reset by the
  // press, so if is_play is still false on the next call, the bot presses again.
  if (++idle_frames_ < kIdleFramesBeforeStart || !run->canvas_intro) return;
  // The start control of the start screen, as a player would press it.
  for (size_t i = 0; i < run->canvas_intro->child_count(); ++i)
    if (Button* start = run->canvas_intro->child(i).get<Button>()) {
      start->press();
      if (inputs_)
        *inputs_ +=
            " p" + std::to_string(scene.frame_count()) + ":" + run->canvas_intro->child(i).path();
      return;
    }
}

void EndlessAutopilot::count(Scene& scene) {
  ++tally_.frames;
  tally_.simulated_seconds += frame_time();
  if (scene.live_object_count() > tally_.peak_live_objects)
    tally_.peak_live_objects = scene.live_object_count();

  edless_gameplay_script* run = controller_of(scene);
  if (!run) return;
  // A loss is the change from playing to not playing, so it counts once however long the start
  // screen then stays.
  if (was_playing_ && !run->is_play) ++tally_.losses;
  was_playing_ = run->is_play;

  const eless_player_script* hero = run->player ? run->player->get<eless_player_script>() : nullptr;
  if (hero && run->is_play && hero->dead > tally_.longest_flight_seconds)
    tally_.longest_flight_seconds = hero->dead;
  const Ref<SceneObject> on = hero ? hero->planet : Ref<SceneObject>();
  if (on && !(on == last_planet_) && on->get<edless_planet_script>()) ++tally_.planets_reached;
  last_planet_ = on;
}

void EndlessAutopilot::play_frame() {
  Scene& scene = runtime_->scene();
  const int64_t losses_before = tally_.losses;
  edless_gameplay_script* run = controller_of(scene);
  const eless_player_script* hero =
      run && run->player ? run->player->get<eless_player_script>() : nullptr;
  // Taken before the frame, since the frame that ends a run may also change the hero's planet.
  const bool drifting = hero && !hero->planet;

  runtime_->frame(choose_tap(scene));
  // The scene is asked for again because the frame may have replaced it.
  count(runtime_->scene());
  if (tally_.losses > losses_before && drifting) ++tally_.drift_losses;
}

// Both limits are compared with the tally's totals, so a second call goes on from the first. The
// goal is checked before the budget: a landing on the last allowed frame still returns true.
bool EndlessAutopilot::play_until(int64_t planets, uint64_t max_frames) {
  while (tally_.planets_reached < planets) {
    if (tally_.frames >= max_frames) return false;
    play_frame();
  }
  return true;
}

}  // namespace orbit
