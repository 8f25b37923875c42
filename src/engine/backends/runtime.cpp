// The one wiring of the game's services; see runtime.h.
#include "backends/runtime.h"

#include <chrono>
#include <random>

#include "backends/platform.h"
#include "build_settings.h"
#include "engine/engine_types.h"

namespace orbit {

// Assembles the services the game runs on and owns the objects that services_ points to.
// Runtime::build() prepares the data directory, constructs the Runtime and then chooses the ad
// provider, returning null with a message if a step fails. The settings, the HTTP client and the
// ads can each be switched again later, and the method that does so keeps services_ in step.
BuildSettings built_in_build_settings() {
  BuildSettings b;
  b.records_url = build::records_url;
  b.facebook_url = build::facebook_url;
  b.instagram_url = build::instagram_url;
  b.more_games_url = build::more_games_url;
  b.ad_unit_menu = build::ad_unit_menu;
  b.ad_unit_gameplay = build::ad_unit_gameplay;
  return b;
}

std::unique_ptr<Runtime> Runtime::build(RuntimeSpec spec, std::string& error) {
  if (spec.data_dir) {
    std::error_code ec;
    std::filesystem::create_directories(*spec.data_dir, ec);
    if (ec) {
      error = "cannot make " + spec.data_dir->string() + ": " + ec.message();
      return nullptr;
    }
  }
  // Copied out first, because the next line moves spec away.
  const AdMode ads = spec.ads;
  auto runtime = std::make_unique<Runtime>(std::move(spec));
  if (!runtime->set_ads_mode(ads, error)) return nullptr;
  return runtime;
}

Runtime::Runtime(RuntimeSpec spec) : log_(spec.echo_log), settings_(SettingsStore::in_memory()) {
  if (spec.log_file && spec.data_dir) {
    std::error_code ec;
    std::filesystem::create_directories(*spec.data_dir, ec);
    log_.set_file(*spec.data_dir / "orbithop.log");
  }
  if (spec.device == DeviceKind::system) {
    device_ = make_platform_device(log_, spec.offline);
  } else {
    auto sim = std::make_unique<SimDevice>(log_);
    sim->set_network_reachable(!spec.offline);
    // The raw pointer is taken before ownership passes to device_, which keeps SimDevice's own
    // methods within reach.
    sim_device_ = sim.get();
    device_ = std::move(sim);
  }
  register_engine_types(types_);
  if (spec.register_types) spec.register_types(types_);
  if (spec.open_sound) {
    std::string why;
    audio_ = spec.open_sound(log_, why);
    if (!audio_) log_.write("sound: " + why + "; the game plays silent");
  }

  services_.log = &log_;
  services_.settings = &settings_;
  services_.storage_notice = &storage_notice_;
  services_.device = device_.get();
  services_.types = &types_;
  services_.audio = audio_.get();
  services_.build = spec.build;
  services_.seed = spec.seed ? *spec.seed : std::random_device{}();
  // A steady clock does not jump when the system time is changed; only differences between its
  // readings mean anything.
  services_.clock = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  if (spec.utc_time) {
    // A given time stands still: every call returns the same value.
    services_.utc_clock = [at = *spec.utc_time] { return at; };
  } else {
    services_.utc_clock = [] {
      return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count());
    };
  }
  use_settings_dir(spec.data_dir);
  use_records(spec.build.records_url);
  // The factory captures this, so the Runtime must stay at one address. It is in place before
  // build() calls set_ads_mode().
  make_ad_provider = [this](AdMode mode, Services&) -> std::unique_ptr<AdProvider> {
    auto house = std::make_unique<HouseAdProvider>(mode, &log_);
    house_ads_ = house.get();
    return house;
  };
}

Runtime::~Runtime() = default;

void Runtime::use_settings_dir(const std::optional<std::filesystem::path>& dir) {
  if (dir) {
    // A data directory named on the command line may not exist yet.
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
  }
  // The same file may be opened again: what this store holds goes first.
  settings_.flush();
  // Assigned in place, so services_.settings, which points at settings_, needs no update.
  settings_ = dir ? SettingsStore::open(*dir / "settings.json", log_) : SettingsStore::in_memory();
}

void Runtime::use_records(const std::string& url) {
  services_.build.records_url = url;
  // The assignment destroys the previous client, so services_.http is pointed at the new one
  // straight away; a copy of the old pointer must not be used afterwards.
  http_ = url.empty() ? make_unreachable_http_client() : make_platform_http_client(log_);
  services_.http = http_.get();
}

bool Runtime::set_ads_mode(AdMode mode, std::string& error) {
  // Cleared before the factory runs, since the house ad factory sets it as a side effect; with
  // AdMode::never it stays null.
  house_ads_ = nullptr;
  if (mode == AdMode::never) {
    services_.ads = nullptr;
    ads_mode_ = mode;
    return true;
  }
  std::unique_ptr<AdProvider> provider =
      make_ad_provider ? make_ad_provider(mode, services_) : nullptr;
  if (!provider) {
    // On failure services_.ads and ads_mode_ keep their earlier values.
    error = "ads: provider not available";
    return false;
  }
  services_.ads = provider.get();
  // Earlier providers stay in the list, so switching modes does not leave a pointer to one of them
  // dangling.
  ad_providers_.push_back(std::move(provider));
  ads_mode_ = mode;
  return true;
}

}  // namespace orbit
