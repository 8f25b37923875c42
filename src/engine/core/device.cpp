// The headless device's browser: the log.
#include "engine/device.h"

#include "engine/log.h"

namespace orbit {

void SimDevice::open_url(const std::string& url) {
  log_.write("open url: " + url);
  opened_urls_.push_back(url);
}

}  // namespace orbit
