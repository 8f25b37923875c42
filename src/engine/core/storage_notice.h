// The one on-screen word about stored values that cannot be kept: when the
// settings store reports a fault (settings_store.h, fault()), its sentence
// is shown over the game for a few seconds of play, once a run, however
// many faults follow. The log has the details; this is for the player, who
// never reads the log, and whose log file may sit in the very folder that
// cannot be written.
//
// It counts frame time, not the wall clock, so a paused game keeps it up,
// and the same frames show it in the window and in an offscreen picture.
#pragma once

#include <string>

namespace orbit {

class StorageNotice {
 public:
  static constexpr float kSeconds = 6.0f;
  static constexpr float kFadeSeconds = 0.5f;

  // Called once a frame with the store's fault (empty: none so far).
  void advance(const std::string& fault, float dt);

  bool visible() const { return shown_ && left_ > 0; }
  const std::string& text() const { return text_; }
  // 1 while shown, falling to 0 over the last kFadeSeconds.
  float alpha() const;

 private:
  std::string text_;
  bool shown_ = false;
  float left_ = 0;
};

}  // namespace orbit
