// An animation player with named states defined in the scene.
//
// `states` maps a state name to its definition: {"loop": bool, "length": s,
// "keys": {...}} (keyframes on scale, alpha, tint, rotation offset and sprite
// frame, evaluated by the drawing side). The player itself keeps the current
// state, its clock and the speed, which is what the game drives and reads.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/component.h"
#include "platform/reflection.h"

namespace orbit {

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

  std::string validate() const override;
  void start() override;
  void frame() override;

 private:
  nlohmann::json states_ = nlohmann::json::object();
  std::string initial_state_;
  std::string state_;
  float speed_ = 1;
  float time_ = 0;
};

}  // namespace orbit
