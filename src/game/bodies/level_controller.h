// What the level's bodies ask of the level controller, the one behaviour on
// the object "GamePlayscript": whether a run is on, which stage the hero has
// reached, and the calls that move the stage on or lose the run. The level
// module implements it (gameplay_script), so the bodies know the level only
// through this and the level module may build on the bodies.
#pragma once

#include <cstdint>

namespace orbit {

class Behaviour;

class LevelController {
 public:
  virtual bool is_playing() const = 0;
  virtual int32_t reached_stage() const = 0;
  // The hero touched the next planet: one stage on (its count and labels
  // with it), never past the level's final stage.
  virtual void advance_stage() = 0;
  // The three ways a run is lost: drifting off, an asteroid or black hole,
  // an explosive planet going off.
  virtual void Lose() = 0;
  virtual void asteroid_lose() = 0;
  virtual void explosion_planet_Lose() = 0;

 protected:
  ~LevelController() = default;
};

// The controller on the active "GamePlayscript" of `from`'s scene, or nullptr.
LevelController* level_controller(const Behaviour& from);

}  // namespace orbit
