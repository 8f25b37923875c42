// The browser's device: navigator.onLine for reachability, window.open for
// addresses, the Screen Wake Lock for a screen that never sleeps. A page may
// set Module.orbitForceOnline (the page's ?online=1) where the browser's
// answer is known to be wrong, as in a test's loopback-only network.
#include <emscripten/emscripten.h>

#include <string>

#include "backends/platform.h"
#include "engine/log.h"

namespace orbit {
namespace {

EM_JS(int, browser_online, (),
      { return (Module['orbitForceOnline'] || navigator.onLine) ? 1 : 0; });

// Browsers open a new tab only close to a press; an address asked for later
// (or blocked) opens at the next press on the page.
EM_JS(int, browser_open, (const char* url), {
  var address = UTF8ToString(url);
  var tab = window.open(address, '_blank', 'noopener');
  if (tab) return 1;
  var retry = function() {
    window.removeEventListener('pointerup', retry, true);
    window.open(address, '_blank', 'noopener');
  };
  window.addEventListener('pointerup', retry, true);
  return 0;
});

// The browser lets go of a wake lock whenever the page is hidden; while the
// game still wants one, it is asked for again each time the page is back.
EM_JS(void, browser_keep_awake, (int awake), {
  Module['orbitWantAwake'] = !!awake;
  if (!('wakeLock' in navigator)) return;
  var ask = function() {
    if (!Module['orbitWantAwake'] || Module['orbitWakeLock'] || document.hidden) return;
    navigator.wakeLock.request('screen')
        .then(function(lock) {
          if (!Module['orbitWantAwake']) {
            lock.release();
            return;
          }
          Module['orbitWakeLock'] = lock;
          lock.addEventListener(
              'release', function() {
                if (Module['orbitWakeLock'] == lock) Module['orbitWakeLock'] = null;
              });
        })
        .catch(function(){});
  };
  if (!Module['orbitWakeWatch']) {
    Module['orbitWakeWatch'] = true;
    document.addEventListener('visibilitychange', ask);
  }
  if (awake) {
    ask();
  } else if (Module['orbitWakeLock']) {
    Module['orbitWakeLock'].release();
    Module['orbitWakeLock'] = null;
  }
});

class BrowserDevice final : public Device {
 public:
  BrowserDevice(Log& log, bool offline) : log_(log), offline_(offline) {}
  bool network_reachable() override { return !offline_ && browser_online() != 0; }
  void open_url(const std::string& url) override {
    if (!browser_open(url.c_str())) log_.write("open url: " + url + " waits for the next press");
  }
  void set_screen_never_sleeps(bool never) override {
    if (never != never_sleeps_) browser_keep_awake(never ? 1 : 0);
    never_sleeps_ = never;
  }
  bool screen_never_sleeps() const override { return never_sleeps_; }

 private:
  Log& log_;
  bool offline_;
  bool never_sleeps_ = false;
};

}  // namespace

std::unique_ptr<Device> make_platform_device(Log& log, bool offline) {
  return std::make_unique<BrowserDevice>(log, offline);
}

}  // namespace orbit
