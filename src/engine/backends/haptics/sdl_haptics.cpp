// Native haptics; see sdl_haptics.h.
#include "backends/haptics/sdl_haptics.h"

#include <SDL.h>

#include <string>

#include "engine/log.h"

namespace orbit {
namespace {

class SdlHaptics final : public Haptics {
 public:
  explicit SdlHaptics(Log& log) {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
      log.write(std::string("haptics: none (") + SDL_GetError() + ")");
      return;
    }
    // Set only once SDL_InitSubSystem has succeeded, so the destructor undoes just a start that
    // worked.
    subsystem_ = true;
    // The loop ends at the first device that both supports rumble and initialises it. One that
    // cannot be opened is skipped, and one that opens but cannot rumble is closed again, so at
    // most one handle stays open.
    for (int i = 0; i < SDL_NumHaptics() && !device_; ++i) {
      SDL_Haptic* opened = SDL_HapticOpen(i);
      if (!opened) continue;
      if (SDL_HapticRumbleSupported(opened) == SDL_TRUE && SDL_HapticRumbleInit(opened) == 0) {
        device_ = opened;
        // SDL may have no name for a device and return null, which std::string must not be given;
        // the log then shows the index, such as "device 0".
        const char* name = SDL_HapticName(i);
        log.write(std::string("haptics: ") + (name ? name : "device " + std::to_string(i)));
      } else {
        SDL_HapticClose(opened);
      }
    }
    if (!device_) log.write("haptics: none (no device that can rumble)");
  }
  ~SdlHaptics() override {
    // The device has to be closed before its subsystem is shut down, as the handle belongs to it.
    if (device_) SDL_HapticClose(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  }
  SdlHaptics(const SdlHaptics&) = delete;
  SdlHaptics& operator=(const SdlHaptics&) = delete;

  void pulse(HapticPulse kind) override {
    if (!device_) return;
    const PulseShape shape = pulse_shape(kind);
    SDL_HapticRumblePlay(device_, shape.strength, static_cast<Uint32>(shape.milliseconds));
  }

 private:
  bool subsystem_ = false;
  SDL_Haptic* device_ = nullptr;
};

}  // namespace

std::unique_ptr<Haptics> make_sdl_haptics(Log& log) {
  return std::make_unique<SdlHaptics>(log);
}

}  // namespace orbit
