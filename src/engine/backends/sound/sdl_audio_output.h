// Sound output on SDL2_mixer: plays the synthesised clips of the sound
// library for the scene's AudioSources.
//
// Each playing source holds one mixer channel. The channel remembers its
// source through the source's anchor, so a source that is gone (its scene
// unloaded) can never be mistaken for a new one at the same address, and
// update() silences channels whose source went away. Mute and the master
// volume are the player's settings, applied on top of every source's own
// volume; muting keeps clips running silently, so unmuting mid-loop picks
// the loop up where it is. Without an audio device open() fails and the game
// runs with no output at all: sources still keep their state (audio_source.h).
#pragma once

#include <SDL_mixer.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/components/audio_source.h"

namespace orbit {

class Log;
class ClipSource;

class SdlAudioOutput final : public AudioOutput {
 public:
  // Opens the audio device; each clip is converted to its format when it is
  // first played (a clip that cannot be is logged once and stays silent). nullptr
  // (error says why) when there is no device. `library` and `log` must
  // outlive the output.
  static std::unique_ptr<SdlAudioOutput> open(const ClipSource& library, Log& log,
                                              std::string& error);
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  void play(AudioSource& source) override;
  void stop(AudioSource& source) override;
  void volume_changed(AudioSource& source) override;
  bool still_playing(const AudioSource& source) const override;

  // The player's settings: mute, and a master volume 0-1.
  void set_master(bool muted, float volume);
  bool muted() const { return muted_; }
  // Holds every channel (the window is minimised or lost focus) or resumes.
  void set_paused(bool paused);
  // Silences channels whose source is gone; call once a frame.
  void update();

  // The mixer volume (0-128) a source plays at now, -1 when it has no channel.
  int channel_volume(const AudioSource& source) const;

 private:
  struct Chunk {
    std::string name;
    std::vector<Uint8> data;  // in the device's format; the chunk points into it
    Mix_Chunk* chunk = nullptr;
  };
  struct Channel {
    std::weak_ptr<Anchor> owner;
    bool owned = false;
    float volume = 1;
  };

  SdlAudioOutput(Log& log) : log_(log) {}
  const Chunk* chunk_for(const std::string& clip);
  const Chunk* convert(const std::string& name, std::string& error);
  int channel_of(const AudioSource& source) const;
  int mixer_volume(float source_volume) const;

  Log& log_;
  const ClipSource* library_ = nullptr;
  int device_rate_ = 0;
  Uint16 device_format_ = 0;
  int device_channels_ = 0;
  std::vector<Chunk> chunks_;
  std::vector<Channel> channels_;
  std::set<std::string> reported_;
  bool muted_ = false;
  float master_ = 1;
  bool paused_ = false;
};

}  // namespace orbit
