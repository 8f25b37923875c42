// A sound source: a synthesised clip by name, volume, loop, play on start.
// Playback goes to the sound output when there is one; without one (no
// audio device, or headless) the source stays silent but keeps its state,
// so the game and its tests read the same `playing` and `volume`.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class AudioSource;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void play(AudioSource& source) = 0;
  virtual void stop(AudioSource& source) = 0;
  virtual void volume_changed(AudioSource& source) = 0;
  // False once a clip that does not loop has played to its end.
  virtual bool still_playing(const AudioSource& source) const = 0;
};

class AudioSource : public Component {
 public:
  unsigned step_hooks() const override { return kNoSteps; }
  static constexpr const char* type_name = "AudioSource";
  static void describe(Reflector<AudioSource>& r);

  void play();
  void stop();
  bool playing() const;
  float volume() const { return volume_; }
  void set_volume(float v);
  const std::string& clip() const { return clip_; }
  bool loop() const { return loop_; }

  void start() override;
  void on_activation_changed(bool active) override;
  void on_removed() override;

 private:
  std::string clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool play_on_start_ = false;
  bool playing_ = false;
};

}  // namespace orbit
