// The settings file: the fuzzer's bytes are the file the store opens at
// start. Whatever they hold, opening never throws or crashes, a file it
// cannot use is moved aside rather than lost, and every key the game reads
// reads as its kind (or the kind's zero).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/level_table.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "scratch_dir.h"
#include "storage/stored_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static orbit::fuzz::ScratchDir dir("settings");
  // Files moved aside by the last input go, so the folder holds one file.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    std::filesystem::remove_all(entry.path());
  const auto file = dir.write("settings.json", data, size);

  orbit::Log log(false);
  const orbit::SettingsStore store = orbit::SettingsStore::open(file, log);
  namespace keys = orbit::keys;
  const std::string read[] = {keys::username,
                              keys::user_token,
                              keys::level_index,
                              keys::edless_record,
                              keys::first_login,
                              keys::sound_muted,
                              keys::sound_volume,
                              keys::level_record(0),
                              keys::level_record(orbit::level_table::kLastLevel)};
  for (const auto& key : read) {
    (void)store.get_int(key);
    (void)store.get_float(key);
    (void)store.get_string(key);
  }
  // A store that kept nothing from the file has not lost it either: the
  // bytes are still there, under the name or moved aside.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
    ++files;
  if (files == 0 && size > 0) std::abort();
  return 0;
}
