// Emits particles while its object is active: a flight trail, landing dust,
// an explosion burst.
//
// Particles live in the world, not on the object: once emitted they fly on
// from where they were born and fade out over their lifetime even after the
// emitter's object moved away or was switched off. Each particle is fixed at
// birth (position, velocity, lifetime, size) and its look at any moment is a
// function of the scene clock alone, so a headless run draws the same
// particles the window does, and nothing here touches the scene's random
// generator (the game's draws stay as they were). The emitter's own
// generator is seeded from its object's path.
//
// Emission: `rate` particles a second, spread evenly along the path the
// object moved during the frame (a smooth trail at any speed), plus `burst`
// particles at once each time the object becomes active. Directions fan out
// by `spread` degrees around the object's down axis (360: all round).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflection.h"

namespace orbit {

class ParticleEmitter final : public Component {
 public:
  unsigned step_hooks() const override { return kFrame; }
  static constexpr const char* type_name = "ParticleEmitter";
  static void describe(Reflector<ParticleEmitter>& r);

  SpriteName sprite() const { return sprite_; }
  float rate() const { return rate_; }
  float lifetime() const { return lifetime_; }
  float speed() const { return speed_; }
  float spread() const { return spread_; }
  float size() const { return size_; }
  Vec3 color() const { return color_; }
  int32_t burst() const { return burst_; }
  int32_t sorting_order() const { return sorting_order_; }
  bool additive() const { return additive_; }

  // One live particle as it looks at a moment of the scene clock.
  struct Look {
    Vec2 position;  // world
    float size;     // world units across
    float alpha;    // 0-1, the emitter's colour carries the tint
  };
  // Calls f(const Look&) for every particle alive at scene time `now`.
  template <class F>
  void each_live(double now, F&& f) const {
    for (const Particle& p : particles_) {
      const float age = static_cast<float>(now - p.born);
      if (age < 0 || age >= p.life) continue;
      f(look_of(p, age));
    }
  }
  size_t live_count(double now) const;

  std::string validate() const override;
  void frame() override;
  void on_activation_changed(bool active) override;

 private:
  struct Particle {
    Vec2 origin;
    Vec2 velocity;
    double born;
    float life;
    float size;
  };
  static constexpr size_t kMaxParticles = 800;

  Look look_of(const Particle& p, float age) const;
  void emit(Vec2 at, double born);
  float next_unit();  // uniform in [0, 1)

  SpriteName sprite_{"particle_soft"};
  float rate_ = 30;        // particles a second
  float lifetime_ = 0.6f;  // seconds
  float speed_ = 1.5f;     // world units a second
  float spread_ = 360;     // degrees around the object's down axis
  float size_ = 0.2f;      // world units
  Vec3 color_{1, 1, 1};
  int32_t burst_ = 0;  // particles emitted at once on activation
  int32_t sorting_order_ = 0;
  bool additive_ = false;   // glow: colours add up where particles overlap
  float drag_ = 2.0f;       // how fast particles slow down, per second
  float end_scale_ = 0.4f;  // size at the end of life, relative to birth

  std::vector<Particle> particles_;
  bool burst_pending_ = true;
  bool has_last_position_ = false;
  Vec2 last_position_;
  double carry_ = 0;  // fraction of a particle owed to the next frame
  uint64_t rng_ = 0;
};

}  // namespace orbit
