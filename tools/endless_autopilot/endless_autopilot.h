// A player for endless mode that needs no eyes: it presses the start control
// whenever no run is in progress and taps when the hero, sitting on a
// planet, will face the newest planet in the coming frame. The autoplay
// command, the long-run test and the benchmark all drive the real scene
// through it, frame by frame, as a player would.
//
// It only reads the scene (the controller on "script", the hero, the
// planets) and acts through the same two inputs a player has: the start
// control and a tap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ref.h"

namespace orbit {

class HeadlessRuntime;
class Scene;
class SceneObject;

struct EndlessTally {
  // Landings on generated planets (the start planet does not count).
  int64_t planets_reached = 0;
  // Runs that ended, by drifting or by an explosion.
  int64_t losses = 0;
  int64_t drift_losses = 0;
  size_t peak_live_objects = 0;
  // The longest time adrift within a run; a loss comes above 1.1 s.
  float longest_flight_seconds = 0;
  uint64_t frames = 0;
  double simulated_seconds = 0;
};

class EndlessAutopilot {
 public:
  // Aim tolerance in degrees: half a physics step of the fastest spin is the
  // least that always finds a frame.
  explicit EndlessAutopilot(HeadlessRuntime& runtime, float aim_tolerance_degrees = 4.0f);
  // For a loop that runs the frames itself (the window's) at `frame_time`:
  // it asks choose_tap before each frame.
  explicit EndlessAutopilot(float frame_time, float aim_tolerance_degrees = 4.0f);

  // A player looks at the start screen for a moment before pressing start;
  // the planets of the run just lost remove themselves meanwhile.
  static constexpr int kIdleFramesBeforeStart = 30;

  // Presses the start control when it is time to, and answers whether the
  // coming frame should tap.
  bool choose_tap(Scene& scene);
  // Runs one frame of the loaded endless scene with the bot's input (the
  // runtime's autopilot only).
  void play_frame();
  // Plays until `planets` generated planets were reached or `max_frames` ran;
  // true when the goal was reached.
  bool play_until(int64_t planets, uint64_t max_frames);
  const EndlessTally& tally() const { return tally_; }
  // From now on, appends each of the bot's inputs to `events` as a run
  // line's events (" tF", " pF:PATH"; F counts the scene's frames), so that
  // the run can be played again from its inputs alone.
  void record_inputs(std::string* events) { inputs_ = events; }
  // Adds the frame that just ran to the tally (play_frame does it itself).
  void count_frame(Scene& scene) { count(scene); }

 private:
  bool wants_tap(Scene& scene) const;
  float frame_time() const;
  void press_start(Scene& scene);
  void count(Scene& scene);

  HeadlessRuntime* runtime_ = nullptr;
  float frame_time_;
  float tolerance_;
  EndlessTally tally_;
  Ref<SceneObject> last_planet_;
  bool was_playing_ = false;
  int idle_frames_ = 0;
  std::string* inputs_ = nullptr;
};

}  // namespace orbit
