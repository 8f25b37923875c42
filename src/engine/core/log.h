// The game's single debug log: one line per message, no levels. Lines go to
// stderr (unless turned off, as tests do), optionally to a file in the data
// directory, and stay readable in memory so that headless runs can check what
// was written. A message never spans lines: embedded line breaks become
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

  // Every line written since the last clear().
  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  bool echo_to_stderr_;
  std::ofstream file_;
  std::vector<std::string> lines_;
};

}  // namespace orbit
