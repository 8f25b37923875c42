// The native device services: getifaddrs for reachability, SDL for the
// browser and the screen saver.
#include "backends/system_device.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "engine/log.h"

namespace orbit {
namespace {

constexpr std::chrono::seconds kReachabilityCacheTime{1};

// Stops at the first interface that qualifies. If the list cannot be read, the answer is false,
// the same as being offline.
bool has_network_interface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (const ifaddrs* a = list; a != nullptr && !found; a = a->ifa_next) {
    // An entry may carry no address, and reading its family would then crash.
    if (a->ifa_addr == nullptr) continue;
    const int family = a->ifa_addr->sa_family;
    // An interface has one entry per address, and only IPv4 and IPv6 entries count.
    found = (family == AF_INET || family == AF_INET6) && (a->ifa_flags & IFF_UP) &&
            !(a->ifa_flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

SystemDevice::SystemDevice(Log& log, bool forced_offline)
    : log_(log), forced_offline_(forced_offline) {}

bool SystemDevice::network_reachable() {
  if (forced_offline_) return false;
  const auto now = std::chrono::steady_clock::now();
  // The first call always looks. After a look at 0 s, a call at 0.5 s reuses the answer and one at
  // 1 s looks again.
  if (!checked_ || now - checked_at_ >= kReachabilityCacheTime) {
    reachable_ = has_network_interface();
    checked_ = true;
    checked_at_ = now;
  }
  return reachable_;
}

void SystemDevice::open_url(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) {
    // The caller gets no result, so a failure shows only in the log.
    log_.write("open url failed: " + url + ": " + SDL_GetError());
  }
}

void SystemDevice::set_screen_never_sleeps(bool never) {
  never_sleeps_ = never;
  if (never) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

}  // namespace orbit
