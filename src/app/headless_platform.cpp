// The platform of orbithop-sim's own commands (check, solve, verify): the
// simulated device, no HTTP client and no offscreen drawing. The program
// links these in place of the native platform (backends/platform_native.cpp)
// and of the offscreen screenshots (backends/offscreen/offscreen.cpp), one
// definition each, so that neither, nor the SDL and curl under them, is in
// it; a command that needs them belongs to orbithop-sim-full.
#include "backends/offscreen/offscreen.h"
#include "backends/platform.h"
#include "engine/log.h"

namespace orbit {

std::unique_ptr<Device> make_platform_device(Log& log, bool offline) {
  auto device = std::make_unique<SimDevice>(log);
  device->set_network_reachable(!offline);
  return device;
}

std::unique_ptr<HttpClient> make_platform_http_client(Log& log) {
  log.write("records: orbithop-sim check, solve and verify reach no server");
  return make_unreachable_http_client();
}

ScreenshotHook make_screenshot_hook(SpriteSourceFactory, int, int,
                                    std::function<const HouseAdProvider*()>) {
  return {};
}

}  // namespace orbit
