// The level table: how many levels the game has and the final stage of each
// (the landings that win a level, less one). These numbers are fixed by the
// game, not by the length of a scene array, and this file is their one
// source: the level controller, the menu's slots, the stored keys and the
// level tools read them here, and tools/levels/build_levels.py reads
// kFinalStage from this file to lay out final stage + 1 planets per level.
// Keep kFinalStage a plain list of whole numbers inside
// std::to_array<int32_t>({...}), which is what the generator parses.
#pragma once

#include <array>
#include <cstdint>

namespace orbit::level_table {

// Final stage by level index (level index 0 is "Level 1").
inline constexpr auto kFinalStage =
    std::to_array<int32_t>({2, 3, 6, 11, 19, 19, 13, 23, 14, 9, 19, 24, 17, 14, 19});

inline constexpr int32_t kLevelCount = static_cast<int32_t>(kFinalStage.size());
inline constexpr int32_t kLastLevel = kLevelCount - 1;

}  // namespace orbit::level_table
