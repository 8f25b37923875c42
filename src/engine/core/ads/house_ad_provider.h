// The built-in advertising provider: instead of an SDK it serves our own
// house interstitial (art of the game, full screen), so advertising behaves
// the same on every platform and in headless runs.
//
// Modes (the --ads setting):
//   instant  an interstitial is loaded the moment it is asked to load; a show
//            is counted and over at once (nothing is put up);
//   house    loading takes about 1.5 s of game time; a show puts up the house
//            interstitial, which stays (and `showing()` stays true, so the
//            game pauses) until `close()`; the close control appears after 2 s;
//   never    nothing ever loads, so nothing is ever shown.
//
// Time is game time: the frame calls `advance(dt)` once a frame, also
// while the overlay is up (the game's own frames are paused then, not the
// provider's clock). Nothing here reads the wall clock.
//
// Interstitials share the provider's state through a shared pointer, so an
// interstitial may outlive its provider (it then never finishes loading)
// and a provider may be destroyed while the game still holds interstitials.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ad_provider.h"

namespace orbit {

class Log;

enum class AdMode { instant, house, never };

// "instant", "house" or "never"; nullopt for anything else.
std::optional<AdMode> parse_ad_mode(std::string_view text);
const char* ad_mode_name(AdMode mode);

class HouseAdProvider final : public AdProvider {
 public:
  static constexpr float kHouseLoadSeconds = 1.5f;
  static constexpr float kCloseAfterSeconds = 2.0f;

  // `log`, when given, gets one line per show ("ad shown: <unit>") and must
  // outlive the provider.
  explicit HouseAdProvider(AdMode mode, Log* log = nullptr);
  ~HouseAdProvider() override;

  std::unique_ptr<Interstitial> create_interstitial(const std::string& unit_id) override;
  bool showing() const override;

  // Moves game time on: loads complete, the overlay's clock runs.
  void advance(float dt) override;

  // What the window needs to draw the house interstitial and close it.
  bool overlay_visible() const;
  // Seconds the overlay has been up; 0 while none is.
  float seconds_shown() const;
  bool close_available() const;
  // Takes the overlay down; false (nothing happens) when there is none or
  // its close control is not available yet.
  bool close() override;
  // The ad unit of the interstitial on screen, "" when none is.
  const std::string& overlay_unit() const;

  AdMode mode() const;
  // Counts since the provider was made: interstitials created, load
  // requests made, shows (an instant show counts too).
  int created() const;
  int requests() const;
  int shows() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace orbit
