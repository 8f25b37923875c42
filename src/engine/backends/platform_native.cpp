// The desktop platform: the system device, libcurl and SDL's haptics.
#include "backends/haptics/sdl_haptics.h"
#include "backends/http_curl.h"
#include "backends/platform.h"
#include "backends/system_device.h"

namespace orbit {

std::unique_ptr<Device> make_platform_device(Log& log, bool offline) {
  return std::make_unique<SystemDevice>(log, offline);
}

std::unique_ptr<HttpClient> make_platform_http_client(Log& log) {
  return make_curl_http_client(log);
}

std::unique_ptr<Haptics> make_platform_haptics(Log& log) {
  return make_sdl_haptics(log);
}

}  // namespace orbit
