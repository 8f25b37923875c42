// `orbithop --autoplay`: a demo in the window. The level scene plays
// itself from the solver's replays: it presses the start control, taps at
// the replay's frames, moves on to the next level after a win and retries
// after a loss, level after level, until the finale. The browser page also
// lets the endless bot play (a measurement's long run).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "engine/services.h"

namespace orbit {

class Scene;

// Each frame's input for the level scene (nothing in other scenes). The
// replays count frames of exactly 1/60 s, so the window runs the game at
// that fixed frame time while this drives it.
std::function<FrameInput(Scene&)> make_level_autoplay(std::filesystem::path scenes_dir);

// The endless bot in the window (endless_autopilot.h), at the same fixed
// frame time: it starts a run, taps when the hero faces the newest planet,
// and starts again after a loss. `planets_reached` (may be empty) hears the
// count of generated planets reached so far after each frame.
std::function<FrameInput(Scene&)> make_endless_autoplay(
    std::function<void(int64_t planets_reached)> planets_reached);

}  // namespace orbit
