// Device services the game asks of the platform: is there a network, open an
// address in the system browser, keep the screen awake. SystemDevice
// (backends/system_device.h) is the real one; SimDevice is the headless twin,
// whose answers a scenario sets and whose browser is the log.
#pragma once

#include <string>
#include <vector>

namespace orbit {

class Log;

class Device {
 public:
  virtual ~Device() = default;
  virtual bool network_reachable() = 0;
  virtual void open_url(const std::string& url) = 0;
  virtual void set_screen_never_sleeps(bool never) = 0;
  virtual bool screen_never_sleeps() const = 0;
};

// `log` must outlive the device.
class SimDevice final : public Device {
 public:
  explicit SimDevice(Log& log) : log_(log) {}
  bool network_reachable() override { return reachable_; }
  void set_network_reachable(bool reachable) { reachable_ = reachable; }
  // Writes "open url: <url>" to the log and remembers the address.
  void open_url(const std::string& url) override;
  const std::vector<std::string>& opened_urls() const { return opened_urls_; }
  void set_screen_never_sleeps(bool never) override { never_sleeps_ = never; }
  bool screen_never_sleeps() const override { return never_sleeps_; }

 private:
  Log& log_;
  bool reachable_ = true;
  bool never_sleeps_ = false;
  std::vector<std::string> opened_urls_;
};

}  // namespace orbit
