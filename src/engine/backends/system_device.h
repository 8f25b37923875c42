// The native device: getifaddrs for reachability, SDL for the browser and
// the screen saver.
#pragma once

#include <chrono>

#include "engine/device.h"

namespace orbit {

// Reachable means some interface is up, is not loopback and has an address.
// The answer is kept for about a second of wall time, so asking every frame
// costs nothing. `log` must outlive the device.
class SystemDevice final : public Device {
 public:
  explicit SystemDevice(Log& log, bool forced_offline = false);
  bool network_reachable() override;
  void open_url(const std::string& url) override;
  void set_screen_never_sleeps(bool never) override;
  bool screen_never_sleeps() const override { return never_sleeps_; }

 private:
  Log& log_;
  bool forced_offline_;
  bool never_sleeps_ = false;
  bool reachable_ = false;
  bool checked_ = false;
  std::chrono::steady_clock::time_point checked_at_{};
};

}  // namespace orbit
