// The house-ad provider; see house_ad_provider.h.
#include "engine/ads/house_ad_provider.h"

#include "engine/log.h"

namespace orbit {

struct HouseAdProvider::State {
  AdMode mode = AdMode::instant;
  Log* log = nullptr;
  bool alive = true;  // false once the provider is gone: nothing loads any more
  double clock = 0;
  int created = 0;
  int requests = 0;
  int shows = 0;
  bool overlay = false;
  double overlay_since = 0;
  std::string overlay_unit;
};

namespace {

class HouseInterstitial final : public Interstitial {
 public:
  HouseInterstitial(std::shared_ptr<HouseAdProvider::State> state, std::string unit)
      : state_(std::move(state)), unit_(std::move(unit)) {}

  void load(const AdRequest&) override {
    ++state_->requests;
    shown_ = false;
    switch (state_->mode) {
      case AdMode::instant:
        ready_at_ = state_->clock;
        break;
      case AdMode::house:
        ready_at_ = state_->clock + HouseAdProvider::kHouseLoadSeconds;
        break;
      case AdMode::never:
        ready_at_.reset();
        break;
    }
  }

  bool is_loaded() const override {
    return state_->alive && ready_at_ && !shown_ && state_->clock >= *ready_at_;
  }

  // An advertisement is shown once: after that it is spent, as with any SDK,
  // and the game requests a fresh one.
  void show() override {
    if (!is_loaded() || state_->overlay) return;
    shown_ = true;
    ++state_->shows;
    if (state_->log) state_->log->write("ad shown: " + unit_);
    if (state_->mode == AdMode::house) {
      state_->overlay = true;
      state_->overlay_since = state_->clock;
      state_->overlay_unit = unit_;
    }
  }

 private:
  std::shared_ptr<HouseAdProvider::State> state_;
  std::string unit_;
  std::optional<double> ready_at_;
  bool shown_ = false;
};

const std::string kNoUnit;

}  // namespace

std::optional<AdMode> parse_ad_mode(std::string_view text) {
  if (text == "instant") return AdMode::instant;
  if (text == "house") return AdMode::house;
  if (text == "never") return AdMode::never;
  return std::nullopt;
}

const char* ad_mode_name(AdMode mode) {
  switch (mode) {
    case AdMode::instant:
      return "instant";
    case AdMode::house:
      return "house";
    case AdMode::never:
      return "never";
  }
  return "instant";
}

HouseAdProvider::HouseAdProvider(AdMode mode, Log* log) : state_(std::make_shared<State>()) {
  state_->mode = mode;
  state_->log = log;
}

HouseAdProvider::~HouseAdProvider() {
  // Interstitials still held by the game must not write to a log that may go
  // with the provider, nor report loads that can no longer be shown.
  state_->alive = false;
  state_->log = nullptr;
  state_->overlay = false;
}

std::unique_ptr<Interstitial> HouseAdProvider::create_interstitial(const std::string& unit_id) {
  ++state_->created;
  return std::make_unique<HouseInterstitial>(state_, unit_id);
}

bool HouseAdProvider::showing() const {
  return state_->overlay;
}

void HouseAdProvider::advance(float dt) {
  if (dt > 0) state_->clock += dt;
}

bool HouseAdProvider::overlay_visible() const {
  return state_->overlay;
}

float HouseAdProvider::seconds_shown() const {
  return state_->overlay ? static_cast<float>(state_->clock - state_->overlay_since) : 0.0f;
}

bool HouseAdProvider::close_available() const {
  // A hair of slack so that 2 s of 1/60 s frames, which sum to a little less
  // than 2 in floating point, count as 2 s.
  return state_->overlay && seconds_shown() >= kCloseAfterSeconds - 1e-4f;
}

bool HouseAdProvider::close() {
  if (!close_available()) return false;
  state_->overlay = false;
  state_->overlay_unit.clear();
  return true;
}

const std::string& HouseAdProvider::overlay_unit() const {
  return state_->overlay ? state_->overlay_unit : kNoUnit;
}

AdMode HouseAdProvider::mode() const {
  return state_->mode;
}
int HouseAdProvider::created() const {
  return state_->created;
}
int HouseAdProvider::requests() const {
  return state_->requests;
}
int HouseAdProvider::shows() const {
  return state_->shows;
}

}  // namespace orbit
