// Sound opened on demand; see deferred_audio_output.h.
#include "backends/sound/deferred_audio_output.h"

#include <algorithm>

#include "backends/sound/sdl_audio_output.h"
#include "engine/log.h"

namespace orbit {

// Stands in for the real output until sound is wanted, then hands every call on to it. Until then
// one-shot cues are dropped and loops gather in waiting_loops_, which set_master() replays once
// the device opens.
DeferredAudioOutput::DeferredAudioOutput(const ClipSource& library, Log& log)
    : library_(library), log_(log) {}

DeferredAudioOutput::~DeferredAudioOutput() = default;

void DeferredAudioOutput::play(AudioSource& source) {
  if (device_) return device_->play(source);
  if (!source.loop()) return;  // a cue with no device to play it on is over at once
  // Starting a waiting loop twice keeps one entry, so it is replayed once.
  for (const Ref<AudioSource>& waiting : waiting_loops_)
    if (waiting.same_target(&source)) return;
  waiting_loops_.emplace_back(&source);
}

void DeferredAudioOutput::stop(AudioSource& source) {
  if (device_) return device_->stop(source);
  std::erase_if(waiting_loops_,
                [&](const Ref<AudioSource>& waiting) { return waiting.same_target(&source); });
}

void DeferredAudioOutput::volume_changed(AudioSource& source) {
  if (device_) device_->volume_changed(source);
}

bool DeferredAudioOutput::still_playing(const AudioSource& source) const {
  if (device_) return device_->still_playing(source);
  // With no device, a loop counts as playing until stopped and a one-shot as finished.
  return source.loop();
}

void DeferredAudioOutput::set_master(bool muted, float volume) {
  // tried_ makes a failed opening final: later calls neither retry nor log again.
  if (!device_ && !muted && !tried_) {
    tried_ = true;
    std::string why;
    auto opened = SdlAudioOutput::open(library_, log_, why);
    if (!opened) log_.write("sound: " + why + "; the game plays silent");
    // Asked while this output still answers for them, before the device does.
    std::vector<AudioSource*> meant_to_play;
    for (const Ref<AudioSource>& waiting : waiting_loops_)
      if (waiting && waiting->playing()) meant_to_play.push_back(waiting.get());
    waiting_loops_.clear();
    device_ = std::move(opened);
    if (device_) {
      // Pause and volume go in before the loops, so none is heard at the wrong level or during a
      // pause.
      device_->set_paused(paused_);
      device_->set_master(muted, volume);
      for (AudioSource* source : meant_to_play) device_->play(*source);
    }
  }
  if (device_) device_->set_master(muted, volume);
}

void DeferredAudioOutput::set_paused(bool paused) {
  // Remembered even without a device, for set_master() to apply on opening.
  paused_ = paused;
  if (device_) device_->set_paused(paused);
}

void DeferredAudioOutput::update() {
  if (device_) device_->update();
}

}  // namespace orbit
