// The browser's haptics: navigator.vibrate, where the browser has it (phones'
// Chrome and Firefox; not Safari, not desktops). Browsers refuse it until the
// player has touched the page once, which every launch follows anyway. Each
// pulse asked for is counted on the page (Module.orbitPulses, and the last
// one's length in Module.orbitLastPulseMs) for tests and measurements.
#include <emscripten/emscripten.h>

#include "backends/platform.h"

namespace orbit {
namespace {

EM_JS(void, browser_vibrate, (int ms), {
  Module['orbitPulses'] = (Module['orbitPulses'] || 0) + 1;
  Module['orbitLastPulseMs'] = ms;
  if (navigator.vibrate) {
    try {
      navigator.vibrate(ms);
    } catch (e) {
    }
  }
});

class BrowserHaptics final : public Haptics {
 public:
  void pulse(HapticPulse kind) override { browser_vibrate(pulse_shape(kind).milliseconds); }
};

}  // namespace

std::unique_ptr<Haptics> make_platform_haptics(Log&) {
  return std::make_unique<BrowserHaptics>();
}

}  // namespace orbit
