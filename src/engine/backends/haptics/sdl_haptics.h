// Native haptics through SDL: the first haptic device that can rumble (a
// phone's vibrator under SDL's Android backend, a game pad's motors on a
// desktop). Opened once, after SDL has started (the window); a machine
// without one gets no buzz and one log line saying so.
#pragma once

#include <memory>

#include "engine/haptics.h"

namespace orbit {

class Log;

std::unique_ptr<Haptics> make_sdl_haptics(Log& log);

}  // namespace orbit
