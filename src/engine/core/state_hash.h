// A 64-bit hash of a scene's simulated state, to make any drift between two
// runs visible: the same taps must give the same bits on every machine
// (docs/determinism.md), and a run's hash, taken frame after frame, shows
// the first frame at which two machines part.
//
// It covers, in hierarchy order, every object's activation and local pose,
// and of active objects every rigid body's position and velocity and every
// behaviour's flag,
// number and vector fields (reflected, private ones too: the game's stage,
// timers and counters live there). Arrays are left out: they hold what the
// scene configures (framings, planet lists), and copying them every frame
// would cost more than the frame itself. Floats enter by their bits, so +0 and -0
// differ, as they may on the next step. It reads the scene and never changes
// it. Text, references, sprites and drawing are not part of it.
#pragma once

#include <cstdint>

namespace orbit {

class Scene;

uint64_t state_hash(const Scene& scene);

// Folds one frame's hash into the hash of the run so far: equal chains mean
// equal frames all along.
uint64_t chain_hash(uint64_t run, uint64_t frame);

}  // namespace orbit
