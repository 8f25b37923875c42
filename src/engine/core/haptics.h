// A short buzz of the device the game runs on: the phone's vibration motor
// in a browser, SDL's haptic device natively (a phone's vibrator, a pad's
// rumble). The game asks for a pulse at the moments a player should feel
// (the hero's launch, its death); the program that owns the output switches
// it off with the sound (muted: no buzz either). A device without haptics
// answers every pulse with nothing.
#pragma once

namespace orbit {

enum class HapticPulse {
  launch,  // a light tick
  death,   // a longer, stronger buzz
};

class Haptics {
 public:
  virtual ~Haptics() = default;
  // Never blocks: the pulse runs beside the frame.
  virtual void pulse(HapticPulse kind) = 0;
};

// How long and how strong each pulse is, shared by every device.
struct PulseShape {
  int milliseconds;
  float strength;  // 0-1, where the device can vary it
};
constexpr PulseShape pulse_shape(HapticPulse kind) {
  return kind == HapticPulse::launch ? PulseShape{15, 0.35f} : PulseShape{60, 0.8f};
}

// Passes pulses on to a device while it is switched on.
class SwitchedHaptics final : public Haptics {
 public:
  // `device` may be null (no haptics); it must outlive its use here.
  explicit SwitchedHaptics(Haptics* device = nullptr) : device_(device) {}
  void set_device(Haptics* device) { device_ = device; }
  void set_on(bool on) { on_ = on; }
  bool on() const { return on_; }
  void pulse(HapticPulse kind) override {
    if (on_ && device_) device_->pulse(kind);
  }

 private:
  Haptics* device_ = nullptr;
  bool on_ = true;
};

}  // namespace orbit
