// The game's persistent key/value store: int32, float and string values
// under arbitrary UTF-8 keys, kept across runs in one JSON file.
//
// File format: one JSON object; each member is a key, its value an object
// with exactly one member naming the kind:
//   {"edless_record": {"int": 12}, "level_0_record": {"float": 2.34},
//    "username": {"string": "ann"}}
// Floats are written as the shortest decimal that reads back to the same
// float (bit-exact); infinities and NaN, which JSON has no number for, are
// written as the strings "inf", "-inf" and "nan". Text that is not valid
// UTF-8 cannot be JSON: its bad bytes are written as U+FFFD (the value in
// memory stays as given until the next start).
//
// Every set rewrites the whole file atomically (temporary file in the same
// directory, fsync, rename, fsync of the directory), so a crash leaves either
// the old file or the new one, never a torn one. The file is created owner
// read/write only, since it may hold a secret (the records token).
//
// A file that cannot be read or parsed must never cost the player more than
// its contents: it is moved aside (never overwriting an earlier one), one log
// line says which file and why, and the store starts empty. A failed write
// logs one line and keeps the value in memory. Nothing here throws.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orbit {

class Log;

class SettingsStore {
 public:
  // A store that keeps values for this run only (headless runs, tests).
  static SettingsStore in_memory();
  // `log` must outlive the store.
  static SettingsStore open(const std::filesystem::path& file, Log& log);

  // One store per file: a copy would write the same file behind its back.
  SettingsStore(SettingsStore&&) = default;
  SettingsStore& operator=(SettingsStore&&) = default;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // An absent key, or one stored under another kind, reads as the kind's zero.
  int32_t get_int(std::string_view key) const;
  float get_float(std::string_view key) const;
  std::string get_string(std::string_view key) const;
  bool has(std::string_view key) const;

  // A set replaces whatever kind the key held before.
  void set_int(std::string_view key, int32_t v);
  void set_float(std::string_view key, float v);
  void set_string(std::string_view key, std::string v);

  std::optional<std::filesystem::path> file() const { return file_; }

 private:
  using Value = std::variant<int32_t, float, std::string>;

  SettingsStore() = default;
  void set(std::string_view key, Value v);
  void save();

  std::map<std::string, Value, std::less<>> values_;
  std::optional<std::filesystem::path> file_;
  Log* log_ = nullptr;
};

}  // namespace orbit
