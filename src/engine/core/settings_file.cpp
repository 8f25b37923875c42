// The settings file's disk operations; see settings_file.h.
#include "engine/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace orbit::settings_file {
namespace {

namespace fs = std::filesystem;

std::string errno_text(int err) {
  return std::strerror(err);
}

std::string temporary_prefix(const fs::path& file) {
  return file.filename().string() + ".tmp.";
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

// The file being replaced becomes the backup. A hard link under a temporary
// name renamed over the old backup keeps both the file and a backup in
// place at every moment. Best effort: a backup that cannot be made costs
// only the backup.
void keep_backup(const fs::path& file) {
  const fs::path backup = backup_of(file);
  fs::path staging = backup;
  staging += ".tmp";
  ::unlink(staging.c_str());
  if (::link(file.c_str(), staging.c_str()) != 0) return;
  if (::rename(staging.c_str(), backup.c_str()) != 0) ::unlink(staging.c_str());
}

}  // namespace

fs::path backup_of(const fs::path& file) {
  fs::path backup = file;
  backup += ".bak";
  return backup;
}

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

bool replace(const fs::path& file, const std::string& text, std::string& why) {
  fs::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  std::string name = (dir / (temporary_prefix(file) + "XXXXXX")).string();
  std::vector<char> temp(name.begin(), name.end());
  temp.push_back('\0');
  // mkstemp creates the file owner read/write only: it may hold a secret.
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
  if (ok) keep_backup(file);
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

void remove_stale_temporaries(const fs::path& file) {
  const std::string prefix = temporary_prefix(file);
  std::error_code ec;
  fs::directory_iterator it(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace orbit::settings_file
