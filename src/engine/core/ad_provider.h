// The advertising interface the game talks to: an interstitial for an ad
// unit identifier, loaded with a request, polled for being loaded, shown.
// Providers decide what "loading" and "showing" are; the built-in one shows
// our own house interstitial. No failure is reported back to the game.
//
// While a full-screen advertisement is up the shared frame pauses the game
// (no step, no delayed call, no timer) and gives every press to the ad; the
// provider's own clock goes on, moved by the frame time.
#pragma once

#include <memory>
#include <string>

namespace orbit {

// A request without targeting options.
struct AdRequest {};

class Interstitial {
 public:
  virtual ~Interstitial() = default;
  // Returns at once; loading goes on inside the provider.
  virtual void load(const AdRequest& request) = 0;
  virtual bool is_loaded() const = 0;
  virtual void show() = 0;
};

class AdProvider {
 public:
  virtual ~AdProvider() = default;
  virtual std::unique_ptr<Interstitial> create_interstitial(const std::string& unit_id) = 0;
  // True while a full-screen advertisement is up (the game pauses).
  virtual bool showing() const = 0;
  // Moves the provider's clock on by one frame's time, also while the game
  // is paused behind it: loads complete, the ad's close control appears.
  virtual void advance(float dt) = 0;
  // A press on the full-screen ad's close control: takes it down when the
  // control is up; false (nothing happens) otherwise.
  virtual bool close() = 0;
};

}  // namespace orbit
