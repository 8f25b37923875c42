// The window's sound: the audio device is opened only once the player's
// settings want sound. A game started muted (the stored setting or --mute)
// touches no audio device at all, so a machine without sound prints nothing
// about it; turning sound on in the menu opens the device then, and the
// loops that were meant to be playing (the ambient hum) start where a
// player expects them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/components/audio_source.h"
#include "engine/ref.h"

namespace orbit {

class ClipSource;
class Log;
class SdlAudioOutput;

class DeferredAudioOutput final : public AudioOutput {
 public:
  // `library` and `log` must outlive the output.
  DeferredAudioOutput(const ClipSource& library, Log& log);
  ~DeferredAudioOutput() override;

  void play(AudioSource& source) override;
  void stop(AudioSource& source) override;
  void volume_changed(AudioSource& source) override;
  bool still_playing(const AudioSource& source) const override;

  // The player's settings; the first that is not muted opens the device
  // (once: a machine without one is told so in one log line and stays silent).
  void set_master(bool muted, float volume);
  void set_paused(bool paused);
  void update();

 private:
  const ClipSource& library_;
  Log& log_;
  std::unique_ptr<SdlAudioOutput> device_;
  bool tried_ = false;
  bool paused_ = false;
  // Looping sources started while no device was open.
  std::vector<Ref<AudioSource>> waiting_loops_;
};

}  // namespace orbit
