// The player's sound settings (mute and master volume), kept in the stored
// settings beside the game's progress. The menu's settings control writes
// them; the sound output reads them. Both go through these two functions so
// that a fresh install, which has neither key, plays at full volume rather
// than reading the absent volume as silence.
#pragma once

namespace orbit {
class SettingsStore;
}

namespace orbit::storage {

struct SoundSettings {
  bool muted = false;
  float volume = 1.0f;  // 0-1
};

// Absent volume reads as 1; a stored volume outside 0-1 is clamped and one
// that is not a number reads as 1.
SoundSettings read_sound_settings(const SettingsStore& store);
// Writes both keys; the volume is clamped to 0-1 first.
void write_sound_settings(SettingsStore& store, const SoundSettings& settings);

}  // namespace orbit::storage
