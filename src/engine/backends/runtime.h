// The services both game programs run the game on, wired in one place: the
// log, stored settings, the device, HTTP, advertising, sound output or
// silence, the seed of the random numbers, the build settings and the type
// registry. orbithop asks for the system device, a log file and sound;
// orbithop-sim and the tests for the simulated device and silence; the
// wiring is the same code for both.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ad_provider.h"
#include "engine/ads/house_ad_provider.h"
#include "engine/components/audio_source.h"
#include "engine/device.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/reflection.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/storage_notice.h"

namespace orbit {

// The page addresses, ad units and records address the build was made with.
BuildSettings built_in_build_settings();

enum class DeviceKind { simulated, system };

struct RuntimeSpec {
  // The settings file (settings.json) lives here, the folder made when
  // missing; none: a fresh in-memory store.
  std::optional<std::filesystem::path> data_dir;
  // Also write the log to orbithop.log in the data directory.
  bool log_file = false;
  bool echo_log = false;
  DeviceKind device = DeviceKind::simulated;
  // The system device reports no network.
  bool offline = false;
  // An empty records_url is no server: every exchange fails at once.
  BuildSettings build = built_in_build_settings();
  AdMode ads = AdMode::never;
  // None: a new seed each run.
  std::optional<uint64_t> seed;
  // Seconds since 1970-01-01 UTC the game's calendar stands at, fixed (a
  // chosen day for tests and pictures). None: the system's clock.
  std::optional<int64_t> utc_time;
  // Registers the game's component types next to the engine's.
  std::function<void(TypeRegistry&)> register_types;
  // Opens the sound output. None, or nullptr from it (error says why): the
  // game plays silent and says so in the log.
  std::function<std::unique_ptr<AudioOutput>(Log&, std::string& error)> open_sound;
};

class Runtime {
 public:
  // Like the constructor, but fails (nullptr, error says why) when the data
  // directory cannot be made or advertising cannot be set up.
  static std::unique_ptr<Runtime> build(RuntimeSpec spec, std::string& error);
  // Never fails: a data directory that cannot be made leaves the settings
  // store to report what it cannot read or write.
  explicit Runtime(RuntimeSpec spec);
  virtual ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Services& services() { return services_; }
  Log& log() { return log_; }
  SettingsStore& settings() { return settings_; }
  Device& device() { return *device_; }
  TypeRegistry& types() { return types_; }
  // The sound output; nullptr when the game plays silent.
  AudioOutput* audio() { return audio_.get(); }

  // Reopens the settings under another folder (made when missing), or a
  // fresh in-memory store.
  void use_settings_dir(const std::optional<std::filesystem::path>& dir);
  // Another records server; empty: none.
  void use_records(const std::string& url);

  // Builds the ad provider for a mode other than never: by default the
  // built-in house provider.
  std::function<std::unique_ptr<AdProvider>(AdMode, Services&)> make_ad_provider;
  // Switches advertising; false (error says why) when the mode needs a
  // provider and none can be made. The previous provider is kept alive,
  // since interstitials the scene still holds may belong to it.
  bool set_ads_mode(AdMode mode, std::string& error);
  AdMode ads_mode() const { return ads_mode_; }
  // The house provider serving now when it is the built-in one, else
  // nullptr; the window draws its interstitial.
  HouseAdProvider* house_ads() { return house_ads_; }

 protected:
  // The simulated device when the RuntimeSpec asked for one, else nullptr.
  SimDevice* sim_device() { return sim_device_; }

 private:
  Log log_;
  SettingsStore settings_;
  StorageNotice storage_notice_;
  std::unique_ptr<Device> device_;
  SimDevice* sim_device_ = nullptr;
  std::unique_ptr<HttpClient> http_;
  TypeRegistry types_;
  std::unique_ptr<AudioOutput> audio_;
  Services services_;
  AdMode ads_mode_ = AdMode::never;
  HouseAdProvider* house_ads_ = nullptr;
  std::vector<std::unique_ptr<AdProvider>> ad_providers_;
};

}  // namespace orbit
