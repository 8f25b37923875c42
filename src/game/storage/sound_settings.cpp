// Reading and writing the sound settings; see sound_settings.h.
#include "storage/sound_settings.h"

#include <algorithm>
#include <cmath>

#include "engine/settings_store.h"
#include "storage/stored_keys.h"

namespace orbit::storage {

namespace {

float sane_volume(float v) {
  // Tested before the clamp, whose comparisons are all false for a NaN and would hand it back
  // unchanged.
  if (std::isnan(v)) return 1.0f;
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

SoundSettings read_sound_settings(const SettingsStore& store) {
  SoundSettings s;
  s.muted = store.get_int(keys::sound_muted) != 0;
  s.volume =
      store.has(keys::sound_volume) ? sane_volume(store.get_float(keys::sound_volume)) : 1.0f;
  return s;
}

void write_sound_settings(SettingsStore& store, const SoundSettings& settings) {
  store.set_int(keys::sound_muted, settings.muted ? 1 : 0);
  // Cleaned here as well as on reading: 1.5 is stored as 1, and a NaN is stored as 1 too.
  store.set_float(keys::sound_volume, sane_volume(settings.volume));
}

}  // namespace orbit::storage
