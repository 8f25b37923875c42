// Native haptics; see sdl_haptics.h.
#include "backends/sdl_haptics.h"

#include <string>

#include "engine/log.h"

namespace orbit {

// Walks the haptic devices in index order and keeps the first that both supports rumble and
// initialises it, so pulse() has one ready device or returns without doing anything.
SdlHaptics::SdlHaptics(Log& log) {
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
    log.write(std::string("haptics: none (") + SDL_GetError() + ")");
    return;
  }
  subsystem_ = true;
  for (int i = 0; i < SDL_NumHaptics() && !device_; ++i) {
    SDL_Haptic* opened = SDL_HapticOpen(i);
    if (!opened) continue;
    if (SDL_HapticRumbleSupported(opened) == SDL_TRUE && SDL_HapticRumbleInit(opened) == 0) {
      device_ = opened;
      const char* name = SDL_HapticName(i);
      log.write(std::string("haptics: ") + (name ? name : "device " + std::to_string(i)));
    } else {
      // A device that opened but cannot rumble is closed before the next index is tried.
      SDL_HapticClose(opened);
    }
  }
  if (!device_) log.write("haptics: none (no device that can rumble)");
}

SdlHaptics::~SdlHaptics() {
  // The device is closed before its subsystem quits; with no device found, the subsystem may still
  // need quitting.
  if (device_) SDL_HapticClose(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlHaptics::pulse(HapticPulse kind) {
  if (!device_) return;
  const PulseShape shape = pulse_shape(kind);
  SDL_HapticRumblePlay(device_, shape.strength, static_cast<Uint32>(shape.milliseconds));
}

}  // namespace orbit
