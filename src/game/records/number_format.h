// The game's two number formats, the same on screen and on the wire:
// "0" for whole numbers, and "0.0" for times: at least one integer digit and
// exactly one decimal, rounded half away from zero on the float's shortest
// decimal form (7.06 shows "7.1", 7.25 shows "7.3"). A value that rounds to
// zero shows "0.0", never "-0.0", so a countdown a hair below zero does not
// flash a sign.
#pragma once

#include <cstdint>
#include <string>

namespace orbit {

std::string format_tenths(float value);
std::string format_whole(int32_t value);

}  // namespace orbit
