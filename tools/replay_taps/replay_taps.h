// The tap frames of a level replay (scenes/level/replays/level_NN.scn), read
// from the script without running it: all a window program needs of the
// tools to play a level by itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orbit {

// The frames a level replay taps at, counted from the press of the start
// control (frame 0 is the first frame after it), as the solver counts them:
// what a window program needs to play the replay with its own input. None,
// with error set, when the file cannot be read or parsed.
std::optional<std::vector<int64_t>> level_replay_taps(const std::filesystem::path& file,
                                                      std::string& error);

}  // namespace orbit
