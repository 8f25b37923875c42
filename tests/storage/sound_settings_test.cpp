// Sound settings: a fresh install plays at full volume, choices round-trip,
// and stored values outside the range never mute or overdrive the game.
#include "storage/sound_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/settings_store.h"
#include "storage/stored_keys.h"

namespace orbit::storage {
namespace {

// Elsewhere an absent float key reads as 0.0f through get_float, so read_sound_settings must tell
// a missing volume from a stored zero: missing gives 1.0f.
TEST(SoundSettings, AbsentKeysMeanSoundOnAtFullVolume) {
  SettingsStore store = SettingsStore::in_memory();
  const SoundSettings s = read_sound_settings(store);
  EXPECT_FALSE(s.muted);
  EXPECT_EQ(s.volume, 1.0f);
}

TEST(SoundSettings, WrittenChoicesReadBackAndAreStoredUnderTheirKeys) {
  SettingsStore store = SettingsStore::in_memory();
  write_sound_settings(store, {true, 0.3f});
  EXPECT_EQ(store.get_int(keys::sound_muted), 1);
  EXPECT_EQ(store.get_float(keys::sound_volume), 0.3f);
  const SoundSettings s = read_sound_settings(store);
  EXPECT_TRUE(s.muted);
  EXPECT_EQ(s.volume, 0.3f);
  // Overwrites the 0.3f in the same store. The key now exists and holds zero, which must not be
  // taken for an absent key and turned into full volume.
  write_sound_settings(store, {false, 0.0f});
  EXPECT_EQ(read_sound_settings(store).volume, 0.0f) << "a chosen silence stays silence";
}

TEST(SoundSettings, StoredVolumeOutsideTheRangeIsMadeSafe) {
  struct Case {
    float stored, read;
  };
  // NaN fails every ordered comparison, so plain range checks can let it through; it must read as
  // 1.0f, not silence.
  for (const Case c :
       {Case{1.5f, 1.0f}, Case{-0.5f, 0.0f}, Case{std::numeric_limits<float>::quiet_NaN(), 1.0f},
        Case{std::numeric_limits<float>::infinity(), 1.0f}}) {
    SettingsStore store = SettingsStore::in_memory();
    // Set directly on the store, so the result rests on the read alone, not on
    // write_sound_settings.
    store.set_float(keys::sound_volume, c.stored);
    EXPECT_EQ(read_sound_settings(store).volume, c.read) << c.stored;
  }
}

}  // namespace
}  // namespace orbit::storage
