// Device services: the headless device answers as a scenario sets it and
// logs what it would open; the system device honours --offline.
#include <gtest/gtest.h>

#include "backends/system_device.h"
#include "engine/log.h"

namespace orbit {
namespace {

// A new device counts as reachable before anything is set. Going off and on again shows that the
// setter works in both directions.
TEST(SimDevice, ReportsTheReachabilityItWasGiven) {
  Log log(false);
  SimDevice device(log);
  EXPECT_TRUE(device.network_reachable());
  device.set_network_reachable(false);
  EXPECT_FALSE(device.network_reachable());
  device.set_network_reachable(true);
  EXPECT_TRUE(device.network_reachable());
}

TEST(SimDevice, LogsAndRemembersEveryOpenedUrl) {
  Log log(false);
  SimDevice device(log);
  device.open_url("https://www.facebook.com/orbithop");
  device.open_url("https://www.instagram.com/orbithop");
  // The whole log is compared, so order matters and any further line would fail. The prefix
  // belongs to the log alone; opened_urls() keeps the bare addresses.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"open url: https://www.facebook.com/orbithop",
                                      "open url: https://www.instagram.com/orbithop"}));
  EXPECT_EQ(device.opened_urls(), (std::vector<std::string>{"https://www.facebook.com/orbithop",
                                                            "https://www.instagram.com/orbithop"}));
}

TEST(Device, KeepsTheScreenSleepFlag) {
  Log log(false);
  SimDevice sim(log);
  SystemDevice system(log);
  // The casts give both pointers one type, without which the braced list could not be deduced.
  // Calls then go through the Device interface, and both devices must start with the flag off.
  for (Device* device : {static_cast<Device*>(&sim), static_cast<Device*>(&system)}) {
    EXPECT_FALSE(device->screen_never_sleeps());
    device->set_screen_never_sleeps(true);
    EXPECT_TRUE(device->screen_never_sleeps());
    device->set_screen_never_sleeps(false);
    EXPECT_FALSE(device->screen_never_sleeps());
  }
}

TEST(SystemDevice, ForcedOfflineIsNeverReachable) {
  Log log(false);
  SystemDevice device(log, /*forced_offline=*/true);
  // Asked several times, so an answer that holds only for the first call would be caught.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(device.network_reachable());
}

}  // namespace
}  // namespace orbit
