// The game's single debug log: one line per message, no levels. Lines go to
// stderr (unless turned off, as tests do), optionally to a file in the data
// directory, and the recent ones stay readable in memory so that headless
// runs can check what was written. Memory keeps at least the last kKept lines
// (at most twice that): a long run that logs a line per planet stays flat,
// while the file keeps everything. A message never spans lines: embedded line breaks become
// spaces, so one write is always exactly one line of the file.
//
// Main thread only; nothing here locks.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace orbit {

class Log {
 public:
  explicit Log(bool echo_to_stderr = true);
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Also append every later line to `file`, flushed per line so a crash keeps
  // what came before it. A file that cannot be opened costs one stderr line;
  // the log goes on without it.
  void set_file(const std::filesystem::path& file);

  void write(std::string_view line);

  static constexpr size_t kKept = 1024;

  // The recent lines written since the last clear(), oldest first: all of
  // them while fewer than 2 * kKept were written.
  const std::vector<std::string>& lines() const { return lines_; }
  // How many lines were written since the last clear(), kept or not.
  size_t written() const { return written_; }
  // The kept lines written after the first `count` lines since clear().
  std::vector<std::string> lines_after(size_t count) const;
  void clear() {
    lines_.clear();
    written_ = 0;
  }

 private:
  bool echo_to_stderr_;
  std::ofstream file_;
  std::vector<std::string> lines_;
  size_t written_ = 0;
};

}  // namespace orbit
