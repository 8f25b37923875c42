// The platform's own device, HTTP client and haptics, for the runtime and
// the programs to wire. Each build links one definition: the native one
// (getifaddrs, SDL, libcurl) or the browser's (navigator.onLine,
// window.open, fetch, navigator.vibrate) under web/.
#pragma once

#include <memory>

#include "engine/device.h"
#include "engine/haptics.h"
#include "engine/http.h"

namespace orbit {

class Log;

// `log` must outlive what is returned. `offline`: the device reports no
// network whatever the platform says.
std::unique_ptr<Device> make_platform_device(Log& log, bool offline);
std::unique_ptr<HttpClient> make_platform_http_client(Log& log);
// The device's vibration (natively SDL's haptics, which needs SDL started).
std::unique_ptr<Haptics> make_platform_haptics(Log& log);

}  // namespace orbit
