// Reading, validating and atomically rewriting the settings file. The JSON
// type here carries single-precision numbers so that a float is printed as
// the shortest text that parses back to the very same float.
#include "engine/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "engine/log.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;

using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

constexpr const char* kInt = "int";
constexpr const char* kFloat = "float";
constexpr const char* kString = "string";

std::string errno_text(int err) {
  return std::strerror(err);
}

// Whole file into `text`. Returns false with `why` when it exists but cannot
// be read, sets `absent` when there is no file at all.
bool read_file(const fs::path& file, std::string& text, bool& absent, std::string& why) {
  absent = false;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR: a path component is not a directory, so there is no file
    // either; writes will say what is wrong with the place.
    if (errno == ENOENT || errno == ENOTDIR) {
      absent = true;
      return false;
    }
    why = "cannot be read (" + errno_text(errno) + ")";
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "is not a regular file";
    ::close(fd);
    return false;
  }
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot be read (" + errno_text(errno) + ")";
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool decode_float(const Json& j, float& out) {
  if (j.is_number()) {
    out = j.get<float>();
    return true;
  }
  if (!j.is_string()) return false;
  const auto& s = j.get_ref<const std::string&>();
  if (s == "inf") {
    out = std::numeric_limits<float>::infinity();
  } else if (s == "-inf") {
    out = -std::numeric_limits<float>::infinity();
  } else if (s == "nan") {
    out = std::numeric_limits<float>::quiet_NaN();
  } else {
    return false;
  }
  return true;
}

Json encode_float(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return v;
}

// One member {"kind": value}; anything else is a shape the store never writes.
bool decode_value(const Json& j, std::variant<int32_t, float, std::string>& out) {
  if (!j.is_object() || j.size() != 1) return false;
  const std::string& kind = j.begin().key();
  const Json& v = j.begin().value();
  if (kind == kInt) {
    if (!v.is_number_integer()) return false;
    if (v.is_number_unsigned()) {
      if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max()))
        return false;
    } else {
      auto i = v.get<std::int64_t>();
      if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
        return false;
    }
    out = static_cast<int32_t>(v.get<std::int64_t>());
    return true;
  }
  if (kind == kFloat) {
    float f = 0.0f;
    if (!decode_float(v, f)) return false;
    out = f;
    return true;
  }
  if (kind == kString) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
  }
  return false;
}

// Where a bad file goes: file.corrupt, then file.corrupt.1, .2 ... so that
// every earlier casualty is still there to look at.
std::string move_aside(const fs::path& file) {
  std::error_code ec;
  for (int n = 0; n < 1000; ++n) {
    fs::path target = file;
    target += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    fs::rename(file, target, ec);
    if (ec) return "could not move it aside (" + ec.message() + ")";
    return "moved it to " + target.string();
  }
  return "could not move it aside (too many earlier .corrupt files)";
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Temporary file beside the target, written and synced, then renamed over
// it; the directory is synced so the rename itself survives a power cut.
bool write_atomically(const fs::path& file, const std::string& text, std::string& why) {
  fs::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  std::string name = file.string() + ".tmp.XXXXXX";
  std::vector<char> temp(name.begin(), name.end());
  temp.push_back('\0');
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    why = "cannot create a temporary file in " + dir.string() + " (" + errno_text(errno) + ")";
    return false;
  }
  bool ok = write_all(fd, text);
  if (!ok) why = "cannot write " + std::string(temp.data()) + " (" + errno_text(errno) + ")";
  if (ok && ::fsync(fd) != 0) {
    why = "cannot sync " + std::string(temp.data()) + " (" + errno_text(errno) + ")";
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    why = "cannot close " + std::string(temp.data()) + " (" + errno_text(errno) + ")";
    ok = false;
  }
  if (ok && ::rename(temp.data(), file.c_str()) != 0) {
    why = "cannot replace it (" + errno_text(errno) + ")";
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.data());
    return false;
  }
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    // Some file systems refuse to sync a directory; the data is written.
    (void)::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

}  // namespace

SettingsStore SettingsStore::in_memory() {
  return SettingsStore();
}

SettingsStore SettingsStore::open(const fs::path& file, Log& log) {
  SettingsStore store;
  store.file_ = file;
  store.log_ = &log;

  std::string text;
  std::string why;
  bool absent = false;
  bool readable = read_file(file, text, absent, why);
  if (absent) return store;

  if (readable) {
    Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
      why = "is not valid JSON";
    } else if (!json.is_object()) {
      why = "does not hold a JSON object";
    } else {
      for (const auto& [key, entry] : json.items()) {
        Value value;
        if (!decode_value(entry, value)) {
          why = "holds no int, float or string value under key \"" + key + "\"";
          break;
        }
        store.values_.insert_or_assign(key, std::move(value));
      }
    }
    if (why.empty()) return store;
    store.values_.clear();
  }
  log.write("settings: " + file.string() + " " + why + "; " + move_aside(file) +
            ", starting with no stored values");
  return store;
}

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

void SettingsStore::set(std::string_view key, Value v) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(v));
  } else {
    it->second = std::move(v);
  }
  save();
}

void SettingsStore::save() {
  if (!file_) return;
  Json json = Json::object();
  for (const auto& [key, value] : values_) {
    if (const auto* i = std::get_if<int32_t>(&value)) {
      json[key] = {{kInt, *i}};
    } else if (const auto* f = std::get_if<float>(&value)) {
      json[key] = {{kFloat, encode_float(*f)}};
    } else {
      json[key] = {{kString, std::get<std::string>(value)}};
    }
  }
  // Text that is not valid UTF-8 cannot be JSON; it is written with U+FFFD in
  // place of the bad bytes rather than losing the whole file.
  std::string text = json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  std::string why;
  if (!write_atomically(*file_, text, why)) {
    log_->write("settings: cannot save " + file_->string() + ": " + why +
                "; the value is kept for this run only");
  }
}

}  // namespace orbit
