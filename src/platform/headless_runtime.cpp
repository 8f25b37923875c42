// Headless runtime wiring.
#include "platform/headless_runtime.h"

#include <cstdio>
#include <cstdlib>

#include "build_settings.h"
#include "platform/engine_types.h"
#include "platform/http_curl.h"
#include "platform/offscreen/offscreen.h"

namespace orbit {

std::unique_ptr<HeadlessRuntime> HeadlessRuntime::create(RuntimeOptions options,
                                                         std::string& error) {
  auto catalog = SceneCatalog::open(options.scenes_dir, error);
  if (!catalog) return nullptr;
  return std::make_unique<HeadlessRuntime>(std::move(options), std::move(*catalog));
}

HeadlessRuntime::HeadlessRuntime(RuntimeOptions options, SceneCatalog catalog)
    : options_(std::move(options)),
      log_(options_.echo_log),
      settings_(SettingsStore::in_memory()),
      device_(log_) {
  register_engine_types(types_);
  if (options_.register_types) options_.register_types(types_);
  services_.log = &log_;
  services_.settings = &settings_;
  services_.device = &device_;
  services_.types = &types_;
  services_.seed = options_.seed;
  // The page addresses and ad units the build was made with; the records
  // address follows the options, since a headless run must not reach a
  // server unless asked to.
  services_.build.facebook_url = build::facebook_url;
  services_.build.instagram_url = build::instagram_url;
  services_.build.more_games_url = build::more_games_url;
  services_.build.ad_unit_menu = build::ad_unit_menu;
  services_.build.ad_unit_gameplay = build::ad_unit_gameplay;
  use_settings_dir(options_.data_dir);
  use_records(options_.records_url);
  game_ = std::make_unique<Game>(services_, std::move(catalog));
  screenshot_hook = make_screenshot_hook();
  make_ad_provider = [this](AdMode mode, Services&) -> std::unique_ptr<AdProvider> {
    return std::make_unique<HouseAdProvider>(mode, &log_);
  };
}

HeadlessRuntime::~HeadlessRuntime() {
  game_.reset();
}

void HeadlessRuntime::use_settings_dir(const std::optional<std::filesystem::path>& dir) {
  if (dir) {
    // A data directory named on the command line may not exist yet.
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
  }
  // The same file may be opened again: what this store holds goes first.
  settings_.flush();
  settings_ = dir ? SettingsStore::open(*dir / "settings.json", log_) : SettingsStore::in_memory();
  if (dir && !termination_) termination_ = std::make_unique<TerminationSignal>();
}

void HeadlessRuntime::use_records(const std::string& url) {
  services_.build.records_url = url;
  http_ = url.empty() ? make_unreachable_http_client() : make_curl_http_client(log_);
  services_.http = http_.get();
}

bool HeadlessRuntime::set_ads_mode(AdMode mode, std::string& error) {
  house_ads_ = nullptr;
  if (mode == AdMode::never) {
    services_.ads = nullptr;
    ads_mode_ = mode;
    return true;
  }
  std::unique_ptr<AdProvider> provider =
      make_ad_provider ? make_ad_provider(mode, services_) : nullptr;
  if (!provider) {
    error = "ads: provider not available";
    return false;
  }
  services_.ads = provider.get();
  house_ads_ = dynamic_cast<HouseAdProvider*>(provider.get());
  ad_providers_.push_back(std::move(provider));
  ads_mode_ = mode;
  return true;
}

void HeadlessRuntime::frame(bool tap) {
  if (const int signal = TerminationSignal::caught()) {
    settings_.flush();
    std::fprintf(stderr, "stopped by signal %d; the stored settings are saved\n", signal);
    std::_Exit(128 + signal);
  }
  // Advertisements load and their overlay's clock runs on game time.
  if (house_ads_) house_ads_->advance(frame_time);
  FrameInput input;
  input.pressed = tap;
  game_->run_frame(frame_time, input);
}

void HeadlessRuntime::frames(int n) {
  for (int i = 0; i < n; ++i) frame();
}

}  // namespace orbit
