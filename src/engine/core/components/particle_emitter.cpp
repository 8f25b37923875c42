// Particle emission and the closed-form flight of each particle; see
// particle_emitter.h.
#include "engine/components/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/scene.h"
#include "engine/scene_object.h"

namespace orbit {

namespace {

uint64_t hash_text(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return h;
}

// A jump of more than this in one frame is a teleport (a hero sent off
// screen), not flight: no trail is drawn across it.
constexpr float kTeleport = 6.0f;

}  // namespace

void ParticleEmitter::describe(Reflector<ParticleEmitter>& r) {
  r.field("sprite", &ParticleEmitter::sprite_)
      .field("rate", &ParticleEmitter::rate_)
      .field("lifetime", &ParticleEmitter::lifetime_)
      .field("speed", &ParticleEmitter::speed_)
      .field("spread", &ParticleEmitter::spread_)
      .field("size", &ParticleEmitter::size_)
      .field("color", &ParticleEmitter::color_)
      .field("burst", &ParticleEmitter::burst_)
      .field("sorting_order", &ParticleEmitter::sorting_order_)
      .field("additive", &ParticleEmitter::additive_)
      .field("drag", &ParticleEmitter::drag_)
      .field("end_scale", &ParticleEmitter::end_scale_);
}

std::string ParticleEmitter::validate() const {
  if (rate_ < 0) return "rate must be 0 or more";
  if (lifetime_ <= 0) return "lifetime must be above 0";
  if (burst_ < 0) return "burst must be 0 or more";
  if (drag_ < 0) return "drag must be 0 or more";
  return "";
}

float ParticleEmitter::next_unit() {
  // splitmix64: small, fast and the same everywhere.
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleEmitter::emit(Vec2 at, double born) {
  if (particles_.size() >= kMaxParticles) return;
  // The object's down axis, turned by a share of the spread.
  const float base = transform().rotation().z_degrees() - 90.0f;
  const float angle = (base + (next_unit() - 0.5f) * spread_) / kDegreesPerRadian;
  const float speed = speed_ * (0.7f + 0.6f * next_unit());
  Particle p;
  p.origin = at;
  p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
  p.born = born;
  p.life = lifetime_ * (0.8f + 0.4f * next_unit());
  p.size = size_ * (0.75f + 0.5f * next_unit());
  particles_.push_back(p);
}

void ParticleEmitter::frame() {
  const double now = scene().time();
  const float dt = scene().delta_time();
  if (rng_ == 0) rng_ = hash_text(object().path()) | 1;
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [now](const Particle& p) { return now - p.born >= p.life; }),
                   particles_.end());

  const Vec2 here = transform().position().xy();
  if (burst_pending_) {
    burst_pending_ = false;
    for (int32_t i = 0; i < burst_; ++i) emit(here, now);
  }

  const bool jumped = !has_last_position_ || (here - last_position_).length() > kTeleport;
  const Vec2 from = jumped ? here : last_position_;
  carry_ += static_cast<double>(rate_) * dt;
  const int count = static_cast<int>(carry_);
  carry_ -= count;
  for (int i = 0; i < count; ++i) {
    // Spread along the frame's path and its time, oldest first, so a fast
    // emitter leaves an even trail rather than clumps a frame apart.
    const float u = static_cast<float>(i + 1) / static_cast<float>(count);
    emit(from + (here - from) * u, now - dt * (1.0f - u));
  }
  last_position_ = here;
  has_last_position_ = true;
}

void ParticleEmitter::on_activation_changed(bool active) {
  if (!active) return;
  burst_pending_ = true;
  has_last_position_ = false;
  carry_ = 0;
}

ParticleEmitter::Look ParticleEmitter::look_of(const Particle& p, float age) const {
  // Velocity decays as e^(-drag t); the distance flown is its integral.
  const float flown = drag_ > 0 ? (1.0f - std::exp(-drag_ * age)) / drag_ : age;
  const float u = age / p.life;
  Look look;
  look.position = p.origin + p.velocity * flown;
  look.size = p.size * (1.0f + (end_scale_ - 1.0f) * u);
  // A quick fade in (no pop) and a long fade out.
  look.alpha = std::min(1.0f, u * 12.0f) * (1.0f - u) * (1.0f - u * 0.3f);
  return look;
}

size_t ParticleEmitter::live_count(double now) const {
  size_t n = 0;
  each_live(now, [&n](const Look&) { ++n; });
  return n;
}

}  // namespace orbit
