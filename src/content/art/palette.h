// The colours every recipe shares, so that planets, hero, backdrops and the
// interface read as one game: deep indigo space, violet and cyan light, warm
// gold and orange for what matters (the hero's accents, danger, rewards).
#pragma once

#include "engine/art/canvas.h"

namespace orbit::art::palette {

inline constexpr Color kSpace = hex(0x0B0820);
inline constexpr Color kSpaceDeep = hex(0x05040F);
inline constexpr Color kIndigo = hex(0x1B1646);
inline constexpr Color kViolet = hex(0x6B4FE0);
inline constexpr Color kLavender = hex(0xB9A7FF);
inline constexpr Color kCyan = hex(0x46E0FF);
inline constexpr Color kTeal = hex(0x22C7A9);
inline constexpr Color kGold = hex(0xFFC857);
inline constexpr Color kOrange = hex(0xFF7A3D);
inline constexpr Color kCrimson = hex(0xE8384F);
inline constexpr Color kMagenta = hex(0xE545B0);
inline constexpr Color kCream = hex(0xFFF6E8);
inline constexpr Color kInk = hex(0x161233);
inline constexpr Color kWhite = hex(0xFFFFFF);

}  // namespace orbit::art::palette
