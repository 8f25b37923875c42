// `orbithop --autoplay`: a demo in the window. The level scene plays
// itself from the solver's replays: it presses the start control, taps at
// the replay's frames, moves on to the next level after a win and retries
// after a loss, level after level, until the finale.
#pragma once

#include <filesystem>
#include <functional>

#include "engine/services.h"

namespace orbit {

class Scene;

// Each frame's input for the level scene (nothing in other scenes). The
// replays count frames of exactly 1/60 s, so the window runs the game at
// that fixed frame time while this drives it.
std::function<FrameInput(Scene&)> make_level_autoplay(std::filesystem::path scenes_dir);

}  // namespace orbit
