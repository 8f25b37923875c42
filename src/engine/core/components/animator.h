// An animation player with named states defined in the scene.
//
// `states` maps a state name to its definition:
//   {"loop": bool (default false), "length": seconds (default: the last key),
//    "keys": {"scale": [[t, s] or [t, [sx, sy]], ...], "alpha": [[t, a], ...],
//             "tint": [[t, [r, g, b]], ...], "rotation": [[t, degrees], ...],
//             "frame": [[t, n], ...]}}
// Keys are interpolated linearly between their times (frames are held until
// the next key); before the first key the first value holds, after the last
// the last. A looping state wraps its clock at its length; a state played
// once holds its final pose.
//
// The player keeps the current state, its clock and the speed (what the game
// drives and reads) and evaluates the pose the drawing applies: scale, alpha
// and tint multiply, rotation adds to the object's own, frame replaces the
// sprite frame. The pose covers the object's sprites and those of its
// descendants. States are compiled once when the scene is built, so a fault
// in a key is a scene error, not a surprise in play.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflection.h"

namespace orbit {

// What an animator does to the look of its object at this moment.
struct AnimationPose {
  float scale_x = 1, scale_y = 1;
  float alpha = 1;
  Vec3 tint{1, 1, 1};
  float rotation = 0;  // degrees, counter-clockwise, added to the object's
  int32_t frame = -1;  // sprite frame; -1: the sprite renderer's own
};

class Animator : public Component {
 public:
  unsigned step_hooks() const override { return kFrame; }
  static constexpr const char* type_name = "Animator";
  static void describe(Reflector<Animator>& r);

  // Starts the named state from its beginning.
  void play(const std::string& state);
  void set_speed(float speed) { speed_ = speed; }
  const std::string& state() const { return state_; }
  float speed() const { return speed_; }
  // Seconds into the current state, scaled by speed.
  float state_time() const { return time_; }
  const nlohmann::json& states() const { return states_; }
  bool has_state(const std::string& name) const;

  // The pose of the current state at its clock; the identity with no state.
  AnimationPose pose() const;

  std::string validate() const override;
  void awake() override;
  void start() override;
  void frame() override;

  struct Track {
    std::vector<float> times;
    std::vector<Vec3> values;
  };
  struct CompiledState {
    bool loop = false;
    float length = 0;
    Track scale, alpha, tint, rotation, frame;
  };

 private:
  nlohmann::json states_ = nlohmann::json::object();
  std::string initial_state_;
  std::string state_;
  float speed_ = 1;
  float time_ = 0;
  std::map<std::string, CompiledState> compiled_;
};

}  // namespace orbit
