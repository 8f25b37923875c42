// The game's sound clips, synthesised at start by our own code: no sound
// file is shipped. Scenes name clips by the names below; keep them stable.
//
// Every clip is mono 16-bit at 44100 Hz, made in float, then scaled to its
// own loudness with the peak held at or below -1.5 dBFS, so nothing clips
// and the short cues sit under the tunes. One-shot clips open and close with
// short raised-cosine ramps (no clicks). Loop clips are built periodic over
// their length and start and end at a zero crossing, so a looping player
// joins them without a seam.
//
// Names (intended length; loop-friendly ones marked "loop")
//   click      0.05 s  a short bright tick for buttons
//   jump       0.25 s  a rising chirp at take-off
//   landing    0.2 s   a soft thud with a small chime (also the "aha")
//   blink      0.08 s  a tiny high blip
//   lose       0.8 s   a descending "wah-wah"
//   scream     0.6 s   a cartoon "aaah" with vibrato, rising then falling
//   countdown  1.0 s   loop: tick and tock, half a second apart
//   blast      1.2 s   a noise explosion with a low boom, decaying
//   alarm      2.0 s   loop: a siren, four rising "whoops" a loop
//   finale     8.0 s   a cheerful four-bar tune (C G Am F) ending on C
//   ambient    8.0 s   loop: a quiet, slowly breathing A-major pad
#pragma once

#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/clip.h"

namespace orbit {

// The clips are synthesised side by side on worker threads from
// construction on, so that the program's start goes on meanwhile; the first
// find() waits for the rest. Each recipe has its own noise seeds: the
// samples are the same whatever the threads do.
class SoundLibrary final : public ClipSource {
 public:
  SoundLibrary();
  ~SoundLibrary() override;
  SoundLibrary(const SoundLibrary&) = delete;
  SoundLibrary& operator=(const SoundLibrary&) = delete;

  // The clip of that name, or nullptr; owned by the library, lives as long as it.
  const Clip* find(std::string_view name) const override;
  std::vector<std::string> names() const override;  // in the order listed above

 private:
  void wait_ready() const;
  mutable std::once_flag ready_;
  mutable std::vector<std::future<Clip>> making_;
  mutable std::map<std::string, Clip, std::less<>> clips_;
  std::vector<std::string> order_;
};

}  // namespace orbit
