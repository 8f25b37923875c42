// The stored settings: typed values that survive a restart, and a damaged or
// unwritable file that costs the player nothing but its contents.
#include "engine/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <variant>

#include "engine/log.h"
#include "support/text_file.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// Copies the raw bytes so that comparisons see what == hides: 0.0f == -0.0f is true, yet their
// bits are 0 and 0x80000000. memcpy is the well-defined way to read one type's bytes as another.
uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Gives each test a new directory and log, so files one test leaves behind cannot change what
// another finds. TearDown removes the whole tree, including any backups or moved-aside files.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so it needs a writable string, and dir_ may be taken
    // from name only after the call.
    std::string name = (fs::temp_directory_path() / "orbit_settings_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
    // Only the path is set; no file exists yet, so a test that opens it without writing first sees
    // a first run.
    file_ = dir_ / "settings.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Lists bare file names. Directory iteration has no defined order, so the names are sorted to
  // let tests compare the whole list exactly and catch a stray temporary file.
  std::vector<std::string> dir_entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  fs::path file_;
  // Shared by the stores a test opens, so line counts add up across reopenings until clear(). As a
  // fixture member it outlives the stores in the test body, which can still log on a later flush.
  Log log_{false};
};

using Stored = std::variant<int32_t, float, std::string>;

// The alternative held by value picks both the setter and the getter, so one table can cover the
// three kinds.
struct RoundTripCase {
  std::string key;
  Stored value;
};

// get_if returns null for the alternatives not held, so exactly one setter runs per case.
void set(SettingsStore& store, const RoundTripCase& c) {
  if (auto i = std::get_if<int32_t>(&c.value)) store.set_int(c.key, *i);
  if (auto f = std::get_if<float>(&c.value)) store.set_float(c.key, *f);
  if (auto s = std::get_if<std::string>(&c.value)) store.set_string(c.key, *s);
}

// Checks has() as well as the value, since an absent key also reads as zero and would pass for a
// stored zero or empty text.
void expect_holds(const SettingsStore& store, const RoundTripCase& c) {
  SCOPED_TRACE("key " + c.key);
  EXPECT_TRUE(store.has(c.key));
  if (auto i = std::get_if<int32_t>(&c.value)) {
    EXPECT_EQ(store.get_int(c.key), *i);
  }
  if (auto f = std::get_if<float>(&c.value)) {
    // NaN compares unequal even to itself, so only its being NaN is checked; its payload bits need
    // not survive.
    if (std::isnan(*f)) {
      EXPECT_TRUE(std::isnan(store.get_float(c.key)));
    } else {
      // Comparing bits makes a lost sign on -0.0f fail, as well as a value one rounding step off.
      // The float is printed because the bit patterns alone are hard to read in a failure.
      EXPECT_EQ(bits(store.get_float(c.key)), bits(*f)) << store.get_float(c.key);
    }
  }
  if (auto s = std::get_if<std::string>(&c.value)) {
    EXPECT_EQ(store.get_string(c.key), *s);
  }
}

// The values sit at the edges of their kinds. 2147483647 would become 2147483648 if it passed
// through a float, and infinity and NaN have no JSON number form, so they need another spelling.
// The last key and text hold quotes, a backslash, control characters and multi-byte characters
// that must be escaped or kept intact.
const std::vector<RoundTripCase> kRoundTrips = {
    {"level_index", int32_t{3}},
    {"negative", int32_t{-7}},
    {"int_max", std::numeric_limits<int32_t>::max()},
    {"int_min", std::numeric_limits<int32_t>::min()},
    {"level_0_record", 2.34f},
    {"tenth", 0.1f},
    {"negative_zero", -0.0f},
    {"smallest_subnormal", std::numeric_limits<float>::denorm_min()},
    {"float_max", std::numeric_limits<float>::max()},
    {"infinity", -std::numeric_limits<float>::infinity()},
    {"not_a_number", std::numeric_limits<float>::quiet_NaN()},
    {"username", std::string("ann")},
    {"empty", std::string()},
    {"ключ 🚀/\"quoted\"", std::string("Jürgen \"😀\"\n\\ tab\t")},
};

TEST_F(SettingsStoreTest, EveryKindRoundTripsExactlyThroughTheFile) {
  {
    SettingsStore store = SettingsStore::open(file_, log_);
    // All values are set before any is read back, so a key that disturbed another one would show.
    for (const auto& c : kRoundTrips) set(store, c);
    for (const auto& c : kRoundTrips) expect_holds(store, c);
    EXPECT_EQ(store.file(), file_);
  }
  // The first store has been destroyed without a commit or flush, so these values are on disk only
  // if its destruction wrote them.
  SettingsStore reopened = SettingsStore::open(file_, log_);
  for (const auto& c : kRoundTrips) expect_holds(reopened, c);
  EXPECT_TRUE(log_.lines().empty());
}

// A key has one entry whatever its kind: setting a string removes the int that was there instead
// of storing it alongside.
TEST_F(SettingsStoreTest, ALaterSetReplacesValueAndKindAcrossRestarts) {
  {
    SettingsStore store = SettingsStore::open(file_, log_);
    store.set_float("level_3_record", 9.5f);
    store.set_float("level_3_record", 8.25f);
    store.set_int("slot", 4);
    store.set_string("slot", "four");
  }
  SettingsStore reopened = SettingsStore::open(file_, log_);
  EXPECT_EQ(reopened.get_float("level_3_record"), 8.25f);
  EXPECT_EQ(reopened.get_string("slot"), "four");
  // The 4 must be gone, not merely hidden behind the text, so the int getter falls back to zero.
  EXPECT_EQ(reopened.get_int("slot"), 0);
}

TEST_F(SettingsStoreTest, AbsentKeysAndOtherKindsReadAsZero) {
  SettingsStore memory = SettingsStore::in_memory();
  SettingsStore fresh = SettingsStore::open(file_, log_);
  // The same checks run on a store without a file and on one whose file does not exist yet; a
  // missing file is an ordinary start and logs nothing.
  for (SettingsStore* store : {&memory, &fresh}) {
    EXPECT_FALSE(store->has("username"));
    EXPECT_EQ(store->get_int("edless_record"), 0);
    EXPECT_EQ(store->get_float("level_0_record"), 0.0f);
    EXPECT_EQ(store->get_string("username"), "");
    // Kinds are not converted into each other: the text "5" does not read as the number 5, nor the
    // int 1 as "1".
    store->set_string("five", "5");
    EXPECT_EQ(store->get_int("five"), 0);
    EXPECT_EQ(store->get_float("five"), 0.0f);
    store->set_int("n", 1);
    EXPECT_EQ(store->get_string("n"), "");
  }
  EXPECT_FALSE(memory.file().has_value());
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsStoreTest, TextThatIsNotUtf8NeverCostsTheFile) {
  {
    SettingsStore store = SettingsStore::open(file_, log_);
    store.set_int("level_index", 4);
    // The bytes 0xff and 0xfe never occur in UTF-8. Each is replaced by its own U+FFFD, so the
    // five stored bytes come back as nine, and the file stays readable for the other keys.
    store.set_string("username", "ann\xff\xfe");
  }
  SettingsStore reopened = SettingsStore::open(file_, log_);
  EXPECT_EQ(reopened.get_int("level_index"), 4);
  EXPECT_EQ(reopened.get_string("username"), "ann\uFFFD\uFFFD");
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsStoreTest, ReadsAHandWrittenFileInTheDocumentedFormat) {
  // Works on a copy, so nothing the store does to its file can reach the shared test data.
  fs::copy_file(fs::path(ORBIT_TEST_DATA_DIR) / "settings" / "saved.json", file_);
  SettingsStore store = SettingsStore::open(file_, log_);
  EXPECT_EQ(store.get_int("edless_record"), 12);
  EXPECT_EQ(store.get_int("first_login"), 2);
  EXPECT_EQ(bits(store.get_float("level_0_record")), bits(2.34f));
  EXPECT_EQ(store.get_float("level_1_record"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(store.get_float("level_2_record"), 7.0f);
  EXPECT_EQ(store.get_string("username"), "Jürgen");
  EXPECT_EQ(store.get_string("ключ"), "значение 🚀");
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsStoreTest, WritesAtomicallyLeavingOnlyAPrivateFileAndItsBackup) {
  SettingsStore store = SettingsStore::open(file_, log_);
  store.set_string("user_token", "secret");
  store.flush();
  // There was no earlier file to keep, so the first write makes no backup, and no temporary file
  // may remain beside the new one.
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"settings.json"});
  store.set_int("level_index", 2);
  store.flush();
  // The second write replaces an existing file, which becomes the backup. The extra parentheses
  // keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(dir_entries(), (std::vector<std::string>{"settings.json", "settings.json.bak"}));
  for (const fs::path& f : {file_, fs::path(file_.string() + ".bak")}) {
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // The mask 077 selects the permissions of group and others: mode 0600 gives 0 and passes,
    // while 0644 gives 044 and fails.
    EXPECT_EQ(st.st_mode & 077, 0u) << f << " may hold the records token";
  }
  // The backup is the file as it was before the last replace.
  SettingsStore backup = SettingsStore::open(file_.string() + ".bak", log_);
  EXPECT_EQ(backup.get_string("user_token"), "secret");
  EXPECT_FALSE(backup.has("level_index"));
}

TEST_F(SettingsStoreTest, ASetChangesMemoryAtOnceAndTheFileOnlyAfterACommit) {
  SettingsStore store = SettingsStore::open(file_, log_);
  store.set_int("edless_record", 7);
  store.set_float("level_0_record", 3.5f);
  EXPECT_EQ(store.get_int("edless_record"), 7);
  EXPECT_FALSE(fs::exists(file_)) << "a set must not reach the disk inside the frame";
  store.commit();
  store.flush();
  // The first store is still alive here, so the values must come from commit and flush and not
  // from a write at its destruction.
  SettingsStore reader = SettingsStore::open(file_, log_);
  EXPECT_EQ(reader.get_int("edless_record"), 7);
  EXPECT_EQ(reader.get_float("level_0_record"), 3.5f);
  EXPECT_TRUE(log_.lines().empty());
}

// Text that is no JSON object at all: nothing in it can be trusted.
const std::pair<const char*, std::string> kNotJson[] = {
    {"garbage", "\x01\x02 not json at all"},
    {"empty", ""},
    {"truncated", R"({"username": {"string": "ann"}, "level_index": {"in)"},
    {"top level array", R"([{"int": 1}])"},
    {"invalid UTF-8 outside any text", "{\"username\": \xff{\"string\": \"ann\"}}"},
};

TEST_F(SettingsStoreTest, AFileThatIsNotJsonIsMovedAsideAndTheStoreStartsEmpty) {
  for (const auto& [name, contents] : kNotJson) {
    SCOPED_TRACE(name);
    write_text(file_, contents);
    // The log is shared by all the rounds; clearing it lets each case expect exactly one line.
    log_.clear();
    {
      SettingsStore store = SettingsStore::open(file_, log_);
      ASSERT_EQ(log_.lines().size(), 1u);
      EXPECT_NE(log_.lines()[0].find(file_.string()), std::string::npos) << log_.lines()[0];
      EXPECT_FALSE(store.has("username"));
      // From the second round on, a backup left by an earlier round would bring back level_index
      // as 5, so this also shows that none was made.
      EXPECT_FALSE(store.has("level_index"));
      EXPECT_FALSE(fs::exists(file_));
      EXPECT_EQ(read_text(file_.string() + ".corrupt"), contents);

      // Written when the scope ends. The bad file has been moved away by then, so the store can
      // create a good one under the original name.
      store.set_int("level_index", 5);
    }
    SettingsStore reopened = SettingsStore::open(file_, log_);
    EXPECT_EQ(reopened.get_int("level_index"), 5);
    // Still the one line from the first opening: the rewritten file is read without complaint.
    EXPECT_EQ(log_.lines().size(), 1u);
    // Frees the plain .corrupt name for the next round, whose file would otherwise be moved to a
    // numbered one.
    fs::remove(file_.string() + ".corrupt");
  }
}

TEST_F(SettingsStoreTest, AFileThatIsNotJsonGivesWayToTheBackup) {
  {
    SettingsStore store = SettingsStore::open(file_, log_);
    store.set_string("username", "ann");
    store.set_string("user_token", "secret");
    // This write makes the first file. The record set next is written when the scope ends, which
    // turns the first file into the backup: it holds the name and token but not the record.
    store.flush();
    store.set_float("level_0_record", 2.5f);
  }
  // The newest file torn by something outside the game.
  write_text(file_, R"({"username": {"string": "ann"}, "level_0_rec)");
  SettingsStore store = SettingsStore::open(file_, log_);
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].find("using the backup"), std::string::npos) << log_.lines()[0];
  EXPECT_EQ(store.get_string("username"), "ann");
  EXPECT_EQ(store.get_string("user_token"), "secret");
  EXPECT_EQ(store.get_float("level_0_record"), 0.0f) << "stored after the backup was made";

  // The next write keeps the backup's values.
  store.set_int("level_index", 1);
  // The file written here must hold the recovered values as well as the new one, because reopening
  // reads it and not the backup.
  store.flush();
  SettingsStore reopened = SettingsStore::open(file_, log_);
  EXPECT_EQ(reopened.get_string("user_token"), "secret");
  EXPECT_EQ(reopened.get_int("level_index"), 1);
  EXPECT_EQ(log_.lines().size(), 1u);
}

// One member of the wrong shape among good ones: it reads as zero, once in
// the log, and nothing else is lost.
const std::pair<const char*, std::string> kBadValues[] = {
    {"bare value", R"("level_index": 3)"},
    {"unknown kind", R"("level_index": {"double": 3})"},
    {"two kinds", R"("level_index": {"int": 3, "float": 3.0})"},
    {"int holding a fraction", R"("level_index": {"int": 3.5})"},
    {"int holding text", R"("level_index": {"int": "12"})"},
    {"int out of range", R"("level_index": {"int": 2147483648})"},
    {"float holding a bool", R"("level_index": {"float": true})"},
    {"float holding other text", R"("level_index": {"float": "fast"})"},
    {"string holding a number", R"("level_index": {"string": 5})"},
};

TEST_F(SettingsStoreTest, AnUnreadableValueReadsAsZeroAndEveryOtherIsKept) {
  for (const auto& [name, member] : kBadValues) {
    SCOPED_TRACE(name);
    // The bad member is spliced between good ones, so members before and after it must both
    // survive. The text is still a valid JSON object; only the shape of one value is wrong, as
    // with 2147483648, one more than an int32_t can hold.
    write_text(file_, R"({"username": {"string": "ann"}, )" + member +
                          R"(, "user_token": {"string": "secret"}, "edless_record": {"int": 12}})");
    log_.clear();
    SettingsStore store = SettingsStore::open(file_, log_);
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_NE(log_.lines()[0].find("\"level_index\""), std::string::npos) << log_.lines()[0];
    // The log line names the key at fault but must not quote other stored values such as the
    // token.
    EXPECT_EQ(log_.lines()[0].find("secret"), std::string::npos);
    // All three getters are tried, so that a rejected value cannot come back as another kind, such
    // as 3.5 under "int" being read as a float.
    EXPECT_EQ(store.get_int("level_index"), 0);
    EXPECT_EQ(store.get_float("level_index"), 0.0f);
    EXPECT_EQ(store.get_string("level_index"), "");
    EXPECT_EQ(store.get_string("username"), "ann");
    EXPECT_EQ(store.get_string("user_token"), "secret");
    EXPECT_EQ(store.get_int("edless_record"), 12);
    EXPECT_EQ(dir_entries(), std::vector<std::string>{"settings.json"}) << "nothing moved aside";
  }
}

TEST_F(SettingsStoreTest, EarlierCorruptFilesAreNeverOverwritten) {
  const std::string first = "first bad file";
  const std::string second = "{\"second\":";
  const std::string third = "[3]";
  // The third text is valid JSON but an array, not an object, so it is moved aside like the other
  // two.
  for (const auto& text : {first, second, third}) {
    write_text(file_, text);
    // The store is a temporary that ends with the statement. Opening alone moves the bad file
    // away, and the next round puts a new one in its place.
    SettingsStore::open(file_, log_);
  }
  // The first free name is taken in order: .corrupt, then .corrupt.1, then .corrupt.2.
  EXPECT_EQ(read_text(file_.string() + ".corrupt"), first);
  EXPECT_EQ(read_text(file_.string() + ".corrupt.1"), second);
  EXPECT_EQ(read_text(file_.string() + ".corrupt.2"), third);
  EXPECT_EQ(log_.lines().size(), 3u);
  EXPECT_NE(log_.lines()[2].find(".corrupt.2"), std::string::npos) << log_.lines()[2];
}

TEST_F(SettingsStoreTest, AFailedWriteIsLoggedAndTheValueKeptForTheRun) {
  // A regular file in place of the directory: no user, root included, can
  // create the settings file under it.
  write_text(dir_ / "not_a_dir", "");
  const fs::path file = dir_ / "not_a_dir" / "settings.json";
  SettingsStore store = SettingsStore::open(file, log_);
  // A path that cannot be reached opens like a missing file; the trouble is reported only once a
  // write is tried.
  EXPECT_TRUE(log_.lines().empty());

  store.set_float("level_0_record", 2.34f);
  store.flush();
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].find(file.string()), std::string::npos) << log_.lines()[0];
  store.set_string("username", "ann");
  store.flush();
  // One line for each failed write: the earlier failure does not stop the store from trying again
  // with the next value.
  EXPECT_EQ(log_.lines().size(), 2u);

  EXPECT_EQ(store.get_float("level_0_record"), 2.34f);
  EXPECT_EQ(store.get_string("username"), "ann");
  // The failed attempts leave no temporary file behind.
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"not_a_dir"});
}

}  // namespace
}  // namespace orbit
