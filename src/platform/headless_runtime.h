// Everything a scene needs to run without a window: log, stored settings, a
// simulated device, an HTTP client, the type registry and the game. The
// headless program and the tests build on it; the window program adds
// drawing, sound and real input around the same pieces.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ad_provider.h"
#include "platform/ads/house_ad_provider.h"
#include "platform/device.h"
#include "platform/game.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/reflection.h"
#include "platform/settings_store.h"
#include "platform/termination_signal.h"

namespace orbit {

struct RuntimeOptions {
  std::filesystem::path scenes_dir;
  uint64_t seed = 1;
  // Where the settings file lives; none: a fresh in-memory store.
  std::optional<std::filesystem::path> data_dir;
  // Records server base address; empty: every exchange fails (no server).
  std::string records_url;
  bool echo_log = false;
  // Registers the game's component types next to the engine's.
  std::function<void(TypeRegistry&)> register_types;
};

class HeadlessRuntime {
 public:
  // Fails (returns nullptr, sets error) when the scene catalog is unreadable.
  static std::unique_ptr<HeadlessRuntime> create(RuntimeOptions options, std::string& error);
  // A runtime over an explicit list of scenes (tests with fixture scenes).
  HeadlessRuntime(RuntimeOptions options, SceneCatalog catalog);
  ~HeadlessRuntime();

  Game& game() { return *game_; }
  Scene& scene() { return *game_->scene(); }
  Services& services() { return services_; }
  Log& log() { return log_; }
  SettingsStore& settings() { return settings_; }
  SimDevice& device() { return device_; }
  TypeRegistry& types() { return types_; }

  void use_settings_dir(const std::optional<std::filesystem::path>& dir);
  void use_records(const std::string& url);

  // Builds the ad provider for a mode other than never: by default the
  // built-in house provider, advanced by frame time like the game.
  std::function<std::unique_ptr<AdProvider>(AdMode, Services&)> make_ad_provider;
  // Switches advertising; false (error says why) when the mode needs a
  // provider and none can be made. The previous provider is kept alive,
  // since interstitials the scene still holds may belong to it.
  bool set_ads_mode(AdMode mode, std::string& error);
  AdMode ads_mode() const { return ads_mode_; }

  // Draws the current frame offscreen into a PNG file (540x960 unless
  // replaced). Returns false with error set on failure.
  std::function<bool(Scene&, const std::string& file, std::string& error)> screenshot_hook;

  float frame_time = 1.0f / 60.0f;
  // Runs one frame; `tap` presses the primary pointer (not on a control).
  void frame(bool tap = false);
  void frames(int n);

 private:
  RuntimeOptions options_;
  Log log_;
  SettingsStore settings_;
  // Caught while the settings live in a file, so a signal cannot cut a run
  // short before they are saved.
  std::unique_ptr<TerminationSignal> termination_;
  SimDevice device_;
  std::unique_ptr<HttpClient> http_;
  TypeRegistry types_;
  Services services_;
  AdMode ads_mode_ = AdMode::never;
  HouseAdProvider* house_ads_ = nullptr;
  std::vector<std::unique_ptr<AdProvider>> ad_providers_;
  std::unique_ptr<Game> game_;
};

}  // namespace orbit
