// Reading a file whole, safely; see file_read.h.
#include "engine/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace orbit {

namespace {

std::string errno_text(int err) {
  return std::strerror(err);
}

}  // namespace

ReadOutcome read_file(const std::filesystem::path& file, std::string& text, std::string& why,
                      size_t max_bytes) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // ENOTDIR: a path component is not a directory, so there is no file
    // either; writes will say what is wrong with the place.
    if (errno == ENOENT || errno == ENOTDIR) return ReadOutcome::absent;
    why = "cannot be read (" + errno_text(errno) + ")";
    return ReadOutcome::unreadable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "is not a regular file";
    ::close(fd);
    return ReadOutcome::unreadable;
  }
  auto too_large = [&] {
    why = "holds more than " + std::to_string(max_bytes) + " bytes";
    ::close(fd);
    return ReadOutcome::too_large;
  };
  if (st.st_size > 0 && static_cast<uintmax_t>(st.st_size) > max_bytes) return too_large();
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot be read (" + errno_text(errno) + ")";
      ::close(fd);
      return ReadOutcome::unreadable;
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (text.size() + static_cast<size_t>(n) > max_bytes) return too_large();
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadOutcome::read;
}

}  // namespace orbit
