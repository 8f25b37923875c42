// Reading and writing the ghost setting; see ghost_settings.h.
#include "storage/ghost_settings.h"

#include "engine/settings_store.h"
#include "storage/stored_keys.h"

namespace orbit::storage {

bool read_ghost_enabled(const SettingsStore& store) {
  return !store.has(keys::ghost_enabled) || store.get_int(keys::ghost_enabled) != 0;
}

void write_ghost_enabled(SettingsStore& store, bool enabled) {
  store.set_int(keys::ghost_enabled, enabled ? 1 : 0);
}

}  // namespace orbit::storage
