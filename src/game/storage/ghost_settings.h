// Whether the level scene shows the ghost of the player's best run, kept
// beside the sound settings. The menu's settings panel writes it and the
// level's ghost reads it; a fresh install, which has no key, shows ghosts.
#pragma once

namespace orbit {
class SettingsStore;
}

namespace orbit::storage {

bool read_ghost_enabled(const SettingsStore& store);
void write_ghost_enabled(SettingsStore& store, bool enabled);

}  // namespace orbit::storage
