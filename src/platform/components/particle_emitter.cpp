// Particle emitter fields.
#include "platform/components/particle_emitter.h"

namespace orbit {

// Ties each name to the private member that the getter of the same meaning returns. Whether it is
// emitting has no field, since emitting() derives that from the component being active and
// enabled.
void ParticleEmitter::describe(Reflector<ParticleEmitter>& r) {
  r.field("sprite", &ParticleEmitter::sprite_)
      .field("rate", &ParticleEmitter::rate_)
      .field("lifetime", &ParticleEmitter::lifetime_)
      .field("speed", &ParticleEmitter::speed_)
      .field("spread", &ParticleEmitter::spread_)
      .field("size", &ParticleEmitter::size_)
      .field("color", &ParticleEmitter::color_)
      .field("burst", &ParticleEmitter::burst_)
      .field("sorting_order", &ParticleEmitter::sorting_order_);
}

}  // namespace orbit
