// Emits particles while its object is active: a flight trail, landing dust,
// an explosion burst. The simulation of the particles belongs to drawing;
// the emitter holds the recipe and whether it is emitting.
#pragma once

#include "platform/component.h"
#include "platform/math.h"
#include "platform/reflection.h"

namespace orbit {

class ParticleEmitter : public Component {
 public:
  unsigned step_hooks() const override { return kNoSteps; }
  static constexpr const char* type_name = "ParticleEmitter";
  static void describe(Reflector<ParticleEmitter>& r);

  bool emitting() const { return active_and_enabled(); }
  SpriteName sprite() const { return sprite_; }
  float rate() const { return rate_; }
  float lifetime() const { return lifetime_; }
  float speed() const { return speed_; }
  float spread() const { return spread_; }
  float size() const { return size_; }
  Vec3 color() const { return color_; }
  int32_t burst() const { return burst_; }
  int32_t sorting_order() const { return sorting_order_; }

 private:
  SpriteName sprite_{"particle_soft"};
  float rate_ = 30;        // particles a second
  float lifetime_ = 0.6f;  // seconds
  float speed_ = 1.5f;     // world units a second
  float spread_ = 360;     // degrees around the object's down axis
  float size_ = 0.2f;      // world units
  Vec3 color_{1, 1, 1};
  int32_t burst_ = 0;  // particles emitted at once on activation
  int32_t sorting_order_ = 0;
};

}  // namespace orbit
