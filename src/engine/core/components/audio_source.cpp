// Sound source state, forwarded to the sound output when one exists.
#include "engine/components/audio_source.h"

#include <algorithm>

#include "engine/scene.h"

namespace orbit {

void AudioSource::describe(Reflector<AudioSource>& r) {
  r.field("clip", &AudioSource::clip_)
      .field("volume", &AudioSource::volume_)
      .field("loop", &AudioSource::loop_)
      .field("play_on_start", &AudioSource::play_on_start_)
      .property<bool>("playing", [](const AudioSource& a) { return a.playing(); })
      .operation("play", &AudioSource::play)
      .operation("stop", &AudioSource::stop);
  // "volume" is both the scene field and the readable property.
}

static AudioOutput* output_of(const AudioSource& a) {
  return a.scene().services().audio;
}

void AudioSource::play() {
  playing_ = true;
  if (auto* out = output_of(*this)) out->play(*this);
}

void AudioSource::stop() {
  if (!playing_) return;
  playing_ = false;
  if (auto* out = output_of(*this)) out->stop(*this);
}

bool AudioSource::playing() const {
  if (!playing_) return false;
  const AudioOutput* out = output_of(*this);
  return !out || out->still_playing(*this);
}

void AudioSource::set_volume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  if (auto* out = output_of(*this)) out->volume_changed(*this);
}

void AudioSource::start() {
  if (play_on_start_) play();
}

void AudioSource::on_activation_changed(bool active) {
  // A source on an object switched off falls silent, as players expect.
  if (!active) stop();
}

void AudioSource::on_removed() {
  stop();
}

}  // namespace orbit
