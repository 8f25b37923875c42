// Native haptics through SDL: the first haptic device that can rumble (a
// phone's vibrator under SDL's Android backend, a game pad's motors on a
// desktop). Opened once at start; a machine without one gets no buzz and
// one log line saying so.
#pragma once

#include <SDL.h>

#include "engine/haptics.h"

namespace orbit {

class Log;

class SdlHaptics final : public Haptics {
 public:
  explicit SdlHaptics(Log& log);
  ~SdlHaptics() override;
  SdlHaptics(const SdlHaptics&) = delete;
  SdlHaptics& operator=(const SdlHaptics&) = delete;

  void pulse(HapticPulse kind) override;
  bool has_device() const { return device_ != nullptr; }

 private:
  bool subsystem_ = false;
  SDL_Haptic* device_ = nullptr;
};

}  // namespace orbit
