// The game's two number formats, the same on screen and on the wire:
// "0" for whole numbers, and "0.0" for times: at least one integer digit and
// exactly one decimal, rounded half away from zero on the float's shortest
// decimal form (7.06 shows "7.1", 7.25 shows "7.3"). A value that rounds to
// zero shows "0.0", never "-0.0", so a countdown a hair below zero does not
// flash a sign.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orbit {

std::string format_tenths(float value);
std::string format_whole(int32_t value);
// The value in whole tenths when it lies clearly inside one tenth's rounding
// interval, so that two values with the same answer show the same
// format_tenths text; nothing near an interval's edge (or not finite), where
// only formatting tells. Lets a label that shows a running time be written
// only when its text changes.
std::optional<int64_t> tenths_bucket(float value);

}  // namespace orbit
