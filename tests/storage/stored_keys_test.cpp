// The stored keys: their names as the store sees them, each kind's round
// trip, absent keys reading as zero, and values kept across a restart.
#include "storage/stored_keys.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "engine/log.h"
#include "engine/settings_store.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;

// Levels 9 and 10 straddle the step from one digit to two, which pins the index as unpadded:
// "level_9_record", not "level_09_record".
TEST(StoredKeys, LevelRecordKeyIsLevelIndexInDecimalBetweenLevelAndRecord) {
  struct Case {
    int level;
    const char* key;
  };
  for (const Case c : {Case{0, "level_0_record"}, Case{9, "level_9_record"},
                       Case{10, "level_10_record"}, Case{14, "level_14_record"}})
    EXPECT_EQ(keys::level_record(c.level), c.key);
}

using Stored = std::variant<int32_t, float, std::string>;
// The alternative held in value is the key's kind: read, zero_of and write pick the matching store
// call or zero from it.
struct KeyCase {
  std::string key;
  Stored value;
};

// Every key of the game with a value of its kind.
std::vector<KeyCase> every_key() {
  // No value here is the zero of its kind, so a lost write can't pass for a kept one.
  std::vector<KeyCase> cases = {{keys::username, std::string("Ann \xC3\xB1")},
                                {keys::level_index, int32_t{14}},
                                {keys::edless_record, int32_t{57}},
                                {keys::first_login, int32_t{2}},
                                {keys::sound_muted, int32_t{1}},
                                {keys::sound_volume, 0.7f}};
  // Each level gets its own value, such as 5.34f for level 3, so records stored under each other's
  // keys would show.
  for (int n = 0; n < 15; ++n)
    cases.push_back({keys::level_record(n), 2.34f + static_cast<float>(n)});
  return cases;
}

Stored read(const SettingsStore& store, const KeyCase& c) {
  if (std::holds_alternative<int32_t>(c.value)) return store.get_int(c.key);
  if (std::holds_alternative<float>(c.value)) return store.get_float(c.key);
  return store.get_string(c.key);
}

// Keeps the alternative of v, because variants holding different alternatives compare unequal even
// when both are zero.
Stored zero_of(const Stored& v) {
  if (std::holds_alternative<int32_t>(v)) return int32_t{0};
  if (std::holds_alternative<float>(v)) return 0.0f;
  return std::string();
}

// get_if gives null for the kinds not held, so one of the three setters runs.
void write(SettingsStore& store, const KeyCase& c) {
  if (auto* i = std::get_if<int32_t>(&c.value)) store.set_int(c.key, *i);
  if (auto* f = std::get_if<float>(&c.value)) store.set_float(c.key, *f);
  if (auto* s = std::get_if<std::string>(&c.value)) store.set_string(c.key, *s);
}

class StoredKeysFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "orbit_keys_XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so name is the real folder only after this
    // call.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path file() const { return dir_ / "settings.json"; }

  fs::path dir_;
  Log log_{false};
};

TEST_F(StoredKeysFile, EveryKeyReadsZeroWhenAbsentAndItsValueAfterARestart) {
  {
    SettingsStore store = SettingsStore::open(file(), log_);
    for (const KeyCase& c : every_key()) {
      // Keys earlier in the list are already written by now, so two keys sharing a name would fail
      // here.
      EXPECT_EQ(read(store, c), zero_of(c.value)) << c.key << " before any write";
      write(store, c);
      EXPECT_EQ(read(store, c), c.value) << c.key;
    }
  }
  // The first store was destroyed at the end of its block, so these values have to come back
  // through the file.
  SettingsStore restarted = SettingsStore::open(file(), log_);
  for (const KeyCase& c : every_key()) EXPECT_EQ(read(restarted, c), c.value) << c.key;
  // Both opens share log_, so this also requires the first open, when the file did not exist yet,
  // to log nothing.
  EXPECT_TRUE(log_.lines().empty());
}

}  // namespace
}  // namespace orbit
