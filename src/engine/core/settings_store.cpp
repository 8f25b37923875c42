// Opening the settings file with its fallbacks, and handing changes to the
// writer.
#include "engine/settings_store.h"

#include <utility>

#include "engine/file_read.h"
#include "engine/log.h"
#include "engine/settings_file.h"
#include "engine/settings_writer.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;

// The values of a backup, for a file that could not be used. Returns the
// phrase that ends the log line.
std::string recover_from_backup(const fs::path& file, SettingsValues& values) {
  const fs::path backup = settings_file::backup_of(file);
  std::string text, why;
  // `values` is written only on the last path, once the backup has been read and decoded; each
  // earlier return leaves it as the caller passed it, which in open() is empty.
  switch (read_file(backup, text, why, settings_file::kMaxSettingsBytes)) {
    case ReadOutcome::absent:
      return "starting with no stored values";
    case ReadOutcome::unreadable:
    case ReadOutcome::too_large:
      return "the backup " + backup.string() + " " + why + ", starting with no stored values";
    case ReadOutcome::read:
      break;
  }
  DecodedSettings decoded = decode_settings(text);
  if (!decoded.refused.empty())
    return "the backup " + backup.string() + " " + decoded.refused +
           ", starting with no stored values";
  values = std::move(decoded.values);
  return "using the backup " + backup.string();
}

void log_damaged_values(const fs::path& file, const DecodedSettings& decoded, Log& log) {
  for (const auto& key : decoded.unreadable_keys)
    log.write("settings: " + file.string() + " holds no int, float or string value under key \"" +
              key + "\"; it reads as zero");
  for (const auto& key : decoded.repaired_keys)
    log.write("settings: " + file.string() + " held bytes that are not UTF-8 in key \"" + key +
              "\"; they read as U+FFFD");
  // The bare total is logged only when no key can be named: 3 repaired bytes with an empty
  // `repaired_keys` give this one line, while a named key has had its own line above.
  if (decoded.repaired_bytes > 0 && decoded.repaired_keys.empty())
    log.write("settings: " + file.string() + " held " + std::to_string(decoded.repaired_bytes) +
              " bytes that are not UTF-8; they read as U+FFFD");
}

}  // namespace

SettingsStore::SettingsStore() = default;

// The source is left without a writer and not dirty, so its own destructor's flush() returns at
// once and the values are not written twice.
SettingsStore::SettingsStore(SettingsStore&& other) noexcept
    : values_(std::move(other.values_)),
      file_(std::move(other.file_)),
      log_(other.log_),
      writer_(std::move(other.writer_)),
      dirty_(std::exchange(other.dirty_, false)),
      fault_(std::move(other.fault_)) {}

SettingsStore& SettingsStore::operator=(SettingsStore&& other) noexcept {
  if (this == &other) return *this;
  // Must come before any member is replaced: the flush needs this store's own values, writer and
  // log, and assigning `writer_` below destroys the old writer.
  flush();
  values_ = std::move(other.values_);
  file_ = std::move(other.file_);
  log_ = other.log_;
  writer_ = std::move(other.writer_);
  dirty_ = std::exchange(other.dirty_, false);
  fault_ = std::move(other.fault_);
  return *this;
}

SettingsStore::~SettingsStore() {
  flush();
}

SettingsStore SettingsStore::in_memory() {
  return SettingsStore();
}

SettingsStore SettingsStore::open(const fs::path& file, Log& log,
                                  std::unique_ptr<SettingsWriter> writer) {
  SettingsStore store;
  store.file_ = file;
  store.log_ = &log;
  // Done before this store has a writer, since a replace puts its temporary beside the file and a
  // later sweep could remove one still in use.
  settings_file::remove_stale_temporaries(file);

  std::string text, why;
  const auto outcome = read_file(file, text, why, settings_file::kMaxSettingsBytes);
  if (outcome == ReadOutcome::unreadable) {
    // Not ours to move or overwrite: a file the game may not read (its
    // permissions, an I/O error, a FIFO or a folder in its place) may still
    // hold every value. It stays as it is, and this run keeps its values in
    // memory only.
    log.write("settings: " + file.string() + " " + why + "; left as it is, " +
              recover_from_backup(file, store.values_) + ", and nothing is saved this run");
    // Returning before `writer_` is set is what keeps the file untouched: commit() and flush() do
    // nothing without a writer. A writer passed in goes unused.
    store.fault_ = kUnreadableFault;
    return store;
  }
  if (outcome == ReadOutcome::read) {
    DecodedSettings decoded = decode_settings(text);
    // From here `why` holds either the reader's reason or the decoder's refusal, so one branch
    // below serves both.
    why = decoded.refused;
    if (why.empty()) {
      store.values_ = std::move(decoded.values);
      log_damaged_values(file, decoded, log);
    }
  }
  // The bad file has to leave its name before the first write, because a replace links the current
  // file to FILE.bak and would put the damage over the good backup.
  if (!why.empty()) {
    const std::string moved = settings_file::move_aside(file);
    log.write("settings: " + file.string() + " " + why + "; " + moved + ", " +
              recover_from_backup(file, store.values_));
  }
  store.writer_ = writer ? std::move(writer) : make_file_writer(file);
  return store;
}

// Kinds are never converted: a key holding the float 2.5 reads as 0 here, though has() is true for
// it. The other getters work the same way.
int32_t SettingsStore::get_int(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  const auto* v = std::get_if<int32_t>(&it->second);
  return v ? *v : 0;
}

float SettingsStore::get_float(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0.0f;
  const auto* v = std::get_if<float>(&it->second);
  return v ? *v : 0.0f;
}

std::string SettingsStore::get_string(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string();
}

bool SettingsStore::has(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void SettingsStore::set_int(std::string_view key, int32_t v) {
  set(key, v);
}
void SettingsStore::set_float(std::string_view key, float v) {
  set(key, v);
}
void SettingsStore::set_string(std::string_view key, std::string v) {
  set(key, std::move(v));
}

// Marks the store dirty even when the new value equals the old one, so setting the same number
// again still costs a write.
void SettingsStore::set(std::string_view key, SettingsValue v) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(v));
  } else {
    it->second = std::move(v);
  }
  dirty_ = true;
}

void SettingsStore::commit() {
  if (!writer_) return;
  // Comes before the dirty check so that a failed write is logged in a frame that changed nothing.
  report_problems();
  // While the writer still holds an unwritten copy, the changes wait for a
  // later frame: one copy per write however often values change.
  if (!dirty_ || !writer_->ready()) return;
  writer_->submit(values_);
  // `dirty_` means changed since the last hand-over, not missing from the disk: a write that fails
  // later does not set it again, and the next set does.
  dirty_ = false;
}

// Skips the ready() check that commit() makes: a waiting copy may be dropped here, as the newer
// one holds every value. It waits even when nothing is dirty, since a copy from an earlier commit
// may still be on its way.
void SettingsStore::flush() {
  if (!writer_) return;
  if (dirty_) {
    writer_->submit(values_);
    dirty_ = false;
  }
  writer_->wait();
  report_problems();
}

// Callers check `writer_` first; open() sets `log_` before it, so the log is there too. Taking the
// problems empties the writer's list, so each is logged once.
void SettingsStore::report_problems() {
  for (const auto& line : writer_->take_problems()) {
    log_->write("settings: " + line + "; the values are kept for this run only");
    if (fault_.empty()) fault_ = kWriteFault;
  }
}

}  // namespace orbit
