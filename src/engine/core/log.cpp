// One line in, one line out, to every sink at once.
#include "engine/log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace orbit {

Log::Log(bool echo_to_stderr) : echo_to_stderr_(echo_to_stderr) {}

void Log::set_file(const std::filesystem::path& file) {
  file_.close();
  file_.clear();
  file_.open(file, std::ios::out | std::ios::app | std::ios::binary);
  if (!file_) {
    // Not through write(): the file is the thing that failed.
    std::cerr << "log: cannot open " << file.string() << " (" << std::strerror(errno)
              << "), logging to stderr only\n";
  }
}

void Log::write(std::string_view line) {
  std::string text(line);
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (echo_to_stderr_) std::cerr << text << '\n';
  if (file_.is_open()) {
    file_ << text << '\n';
    file_.flush();
  }
  lines_.push_back(std::move(text));
  ++written_;
  // Trimmed in blocks, so that a write costs the same on average.
  if (lines_.size() >= 2 * kKept)
    lines_.erase(lines_.begin(), lines_.end() - static_cast<std::ptrdiff_t>(kKept));
}

std::vector<std::string> Log::lines_after(size_t count) const {
  const size_t first_kept = written_ - lines_.size();
  const size_t from = count > first_kept ? std::min(count - first_kept, lines_.size()) : 0;
  return {lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end()};
}

}  // namespace orbit
