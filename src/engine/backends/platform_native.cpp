// The desktop platform: the system device and libcurl.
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

}  // namespace orbit
