// SDL2_mixer playback of the synthesised clips; see sdl_audio_output.h.
#include "backends/sound/sdl_audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "engine/audio/clip.h"
#include "engine/log.h"

namespace orbit {

namespace {

// Turns named clips into chunks in the device's format and plays them on mixer channels. play()
// looks the clip up in chunks_, converting it the first time, lets the mixer pick a channel and
// records the source in channels_ under that channel's number. The other calls find the entry
// again through channel_of(). An entry stays after its clip ends by itself, so still_playing()
// also asks the mixer.
constexpr int kFirstChannels = 32;
constexpr int kMostChannels = 128;

// Standard error goes nowhere while one lives (where the platform has file
// descriptors), and comes back as it was.
class QuietStderr {
 public:
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
  QuietStderr() {
    // Text already buffered is flushed to the real standard error first; the destructor flushes
    // again so that text buffered meanwhile is discarded too.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    // Without a saved descriptor nothing was redirected, so there is nothing to restore.
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
#else
  // Needed because declaring the deleted copy constructor suppresses the implicit default one.
  QuietStderr() = default;
#endif
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
 private:
  int saved_ = -1;
#endif
};

}  // namespace

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::open(const ClipSource& library, Log& log,
                                                     std::string& error) {
  {
    // The sound libraries under SDL print their own complaints about a
    // missing card; ours is the one line `error` carries.
    [[maybe_unused]] QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = std::string("no audio device: ") + SDL_GetError();
      return nullptr;
    }
    // Small buffers keep a tap's sound on the tap; 44.1 kHz is the clips' own rate.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      error = std::string("no audio device: ") + Mix_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
  }
  // Made only once the mixer is open, because the destructor closes mixer and subsystem; the
  // failures above undo their own steps instead.
  std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput(log));
  int freq = 0, channels = 0;
  Uint16 format = 0;
  // The device may have been opened with other values than those asked for, so convert() targets
  // what is read back here.
  Mix_QuerySpec(&freq, &format, &channels);
  Mix_AllocateChannels(kFirstChannels);
  out->channels_.resize(kFirstChannels);

  out->library_ = &library;
  out->device_rate_ = freq;
  out->device_format_ = format;
  out->device_channels_ = channels;
  return out;
}

SdlAudioOutput::~SdlAudioOutput() {
  Mix_HaltChannel(-1);
  // Chunks made by QuickLoad do not own their samples: freeing them leaves
  // our buffers alone.
  for (Chunk& c : chunks_) Mix_FreeChunk(c.chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const SdlAudioOutput::Chunk* SdlAudioOutput::chunk_for(const std::string& clip) {
  for (const Chunk& c : chunks_)
    if (c.name == clip) return &c;
  // A clip that failed once is not converted or logged again, however often it is played.
  if (reported_.count(clip)) return nullptr;
  std::string error;
  if (const Chunk* made = convert(clip, error)) return made;
  reported_.insert(clip);
  log_.write(error);
  return nullptr;
}

// Clips are converted on first play, not when the device opens, so that the
// window's first frame need not wait for every clip to be synthesised.
const SdlAudioOutput::Chunk* SdlAudioOutput::convert(const std::string& name, std::string& error) {
  const Clip* clip = library_->find(name);
  if (!clip) {
    error = "sound: no clip named '" + name + "'";
    return nullptr;
  }
  if (clip->samples.empty()) {
    error = "sound: clip '" + name + "' is empty";
    return nullptr;
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sample_rate, device_format_,
                        static_cast<Uint8>(device_channels_), device_rate_) < 0) {
    error =
        "sound: cannot convert clip " + name + " to the audio device's format: " + SDL_GetError();
    return nullptr;
  }
  Chunk c;
  c.name = name;
  cvt.len = static_cast<int>(clip->samples.size() * sizeof(int16_t));
  // SDL converts in place, so the buffer must hold the largest intermediate size. For 1000 mono
  // samples going to stereo at the same rate and format, len is 2000 bytes, len_mult 2 and the
  // buffer 4000.
  c.data.resize(static_cast<size_t>(cvt.len) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
  std::memcpy(c.data.data(), clip->samples.data(), static_cast<size_t>(cvt.len));
  cvt.buf = c.data.data();
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    error = "sound: cannot convert clip " + name + ": " + SDL_GetError();
    return nullptr;
  }
  c.data.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
  // The chunk borrows this buffer, so its address is taken only after the last resize.
  c.chunk = Mix_QuickLoad_RAW(c.data.data(), static_cast<Uint32>(c.data.size()));
  if (!c.chunk) {
    error = "sound: cannot load clip " + name + ": " + Mix_GetError();
    return nullptr;
  }
  // Moving the vector keeps its heap buffer, so the chunk's pointer stays valid. The returned
  // address lasts only until another clip is added; play() uses it at once.
  chunks_.push_back(std::move(c));
  return &chunks_.back();
}

int SdlAudioOutput::channel_of(const AudioSource& source) const {
  const Anchor* me = source.anchor().get();
  for (size_t i = 0; i < channels_.size(); ++i) {
    // An expired owner locks to null and matches no source.
    auto owner = channels_[i].owner.lock();
    if (owner && owner.get() == me) return static_cast<int>(i);
  }
  return -1;
}

int SdlAudioOutput::mixer_volume(float source_volume) const {
  if (muted_) return 0;
  const float v = std::clamp(source_volume, 0.0f, 1.0f) * std::clamp(master_, 0.0f, 1.0f);
  // A source at 0.5 under a master of 0.5 gives 0.25 * 128 = 32.
  return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

void SdlAudioOutput::play(AudioSource& source) {
  const Chunk* chunk = chunk_for(source.clip());
  if (!chunk) return;
  // Playing again starts the clip over, as a player expects of a sound cue.
  if (const int old = channel_of(source); old >= 0) {
    Mix_HaltChannel(old);
    // Clearing the old entry keeps the source from owning two channels when the mixer picks a
    // different one below.
    channels_[static_cast<size_t>(old)] = Channel{};
  }
  int ch = Mix_PlayChannel(-1, chunk->chunk, source.loop() ? -1 : 0);
  if (ch < 0 && static_cast<int>(channels_.size()) < kMostChannels) {
    // With all 32 channels busy the pool grows to 64, then 128, and the play is tried once more.
    const int more = std::min(static_cast<int>(channels_.size()) * 2, kMostChannels);
    Mix_AllocateChannels(more);
    channels_.resize(static_cast<size_t>(more));
    ch = Mix_PlayChannel(-1, chunk->chunk, source.loop() ? -1 : 0);
  }
  if (ch < 0) return;  // every channel busy: this cue is dropped
  if (static_cast<size_t>(ch) >= channels_.size()) channels_.resize(static_cast<size_t>(ch) + 1);
  Channel& c = channels_[static_cast<size_t>(ch)];
  c.owner = source.anchor();
  c.owned = true;
  c.volume = source.volume();
  // A mixer channel keeps the volume of its previous clip, so it is set for each new one.
  Mix_Volume(ch, mixer_volume(c.volume));
  // Pausing reached only channels active at that moment; a clip started during a pause is held
  // here.
  if (paused_) Mix_Pause(ch);
}

void SdlAudioOutput::stop(AudioSource& source) {
  const int ch = channel_of(source);
  if (ch < 0) return;
  Mix_HaltChannel(ch);
  channels_[static_cast<size_t>(ch)] = Channel{};
}

void SdlAudioOutput::volume_changed(AudioSource& source) {
  const int ch = channel_of(source);
  if (ch < 0) return;
  channels_[static_cast<size_t>(ch)].volume = source.volume();
  Mix_Volume(ch, mixer_volume(source.volume()));
}

bool SdlAudioOutput::still_playing(const AudioSource& source) const {
  const int ch = channel_of(source);
  return ch >= 0 && Mix_Playing(ch) != 0;
}

int SdlAudioOutput::channel_volume(const AudioSource& source) const {
  const int ch = channel_of(source);
  // Passing -1 reads the volume without changing it.
  return ch < 0 ? -1 : Mix_Volume(ch, -1);
}

void SdlAudioOutput::set_master(bool muted, float volume) {
  // Clamped before comparing, so 1.5 after 1.0 counts as unchanged.
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (muted == muted_ && volume == master_) return;
  muted_ = muted;
  master_ = volume;
  // Uses each channel's stored source volume, so no source has to be reached.
  for (size_t i = 0; i < channels_.size(); ++i)
    if (channels_[i].owned) Mix_Volume(static_cast<int>(i), mixer_volume(channels_[i].volume));
}

void SdlAudioOutput::set_paused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

void SdlAudioOutput::update() {
  for (size_t i = 0; i < channels_.size(); ++i) {
    Channel& c = channels_[i];
    if (!c.owned) continue;
    auto owner = c.owner.lock();
    // The anchor may still be alive after its component is gone, so both are checked. Without this
    // a loop would play on with no source left to stop it.
    if (!owner || !owner->component) {
      Mix_HaltChannel(static_cast<int>(i));
      c.owner.reset();
      c.owned = false;
    }
  }
}

}  // namespace orbit
