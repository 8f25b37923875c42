// The game's persistent key/value store: int32, float and string values
// under arbitrary UTF-8 keys, kept across runs in one JSON file (its format:
// settings_codec.h).
//
// A set changes memory only, so reads see it at once and no frame ever
// waits on the disk. At the end of each frame the game calls commit(),
// which hands one copy of every change of that frame to the writer
// (settings_writer.h), and flush() where the values must be on disk before
// it goes on (a scene change, focus loss, quit, a termination signal). The
// writer replaces the file atomically and keeps the copy it replaced as
// FILE.bak, so a crash leaves the old values or the new ones, never a torn
// file. The file is owner read/write only, since it may hold a secret (the
// records token).
//
// Reading never costs the player more than what cannot be read: a value of
// the wrong shape is left out (it reads as the zero of its kind) with one
// log line, a byte that is not UTF-8 reads as U+FFFD in its one value, and
// every other value is kept. A file that is not JSON at all, or larger than
// settings_file::kMaxSettingsBytes, is moved aside (never overwriting an
// earlier one) and the backup is used in its place; one log line says
// which file and why. A file that cannot be read at all (permissions, an
// I/O error, something other than a regular file under its name) is left
// where it is: the run starts from the backup's values (or none) and keeps
// every value in memory only, since writing would replace the file it
// could not read. A failed write logs one line and keeps the values in
// memory. Either fault is also kept as one sentence for the player
// (fault()), which the screen shows once. Nothing here throws.
//
// Main thread only (the writer has its own thread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/settings_codec.h"
#include "engine/settings_writer.h"

namespace orbit {

class Log;

class SettingsStore {
 public:
  // A store that keeps values for this run only (headless runs, tests).
  static SettingsStore in_memory();
  // `log` must outlive the store. Without a writer the file is written on a
  // background thread (make_file_writer).
  static SettingsStore open(const std::filesystem::path& file, Log& log,
                            std::unique_ptr<SettingsWriter> writer = nullptr);

  // One store per file: a copy would write the same file behind its back.
  // The store replaced by a move is flushed first; flush before opening the
  // same file again, or the new store reads what the old one has not yet
  // written.
  SettingsStore(SettingsStore&&) noexcept;
  SettingsStore& operator=(SettingsStore&&) noexcept;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;
  // Flushes.
  ~SettingsStore();

  // An absent key, or one stored under another kind, reads as the kind's zero.
  int32_t get_int(std::string_view key) const;
  float get_float(std::string_view key) const;
  std::string get_string(std::string_view key) const;
  bool has(std::string_view key) const;

  // A set replaces whatever kind the key held before.
  void set_int(std::string_view key, int32_t v);
  void set_float(std::string_view key, float v);
  void set_string(std::string_view key, std::string v);

  // Hands the changes made since the last commit to the writer (or keeps
  // them for the next commit while the writer still holds an unwritten
  // copy), and logs writes that failed since then. Never waits.
  void commit();
  // Commits and waits until the values are on disk (or their write failed).
  void flush();

  std::optional<std::filesystem::path> file() const { return file_; }

  // Why values cannot be kept on the device, in the player's words; empty
  // while nothing has gone wrong. The first fault of the run stays.
  const std::string& fault() const { return fault_; }
  static constexpr const char* kUnreadableFault =
      "Your saved progress cannot be read, so nothing will be saved this time.";
  static constexpr const char* kWriteFault =
      "Progress cannot be saved on this device: it is kept only until the game closes.";

 private:
  SettingsStore();
  void set(std::string_view key, SettingsValue v);
  void report_problems();

  SettingsValues values_;
  std::optional<std::filesystem::path> file_;
  Log* log_ = nullptr;
  std::unique_ptr<SettingsWriter> writer_;
  bool dirty_ = false;
  std::string fault_;
};

}  // namespace orbit
