// The server's two logs. Messages (start-up, shutdown, store and accept
// failures) go to stderr unbuffered, one write(2) per line so that lines from
// different threads never interleave, filtered by level, and a message that
// repeats word for word is written once per interval with a count instead of
// once per occurrence: a database outage must not bury the log.
//
// The access log (one line per request) is separate: each worker buffers its
// lines and hands them to an AccessLog in one write, so logging never costs a
// system call per request. It goes to stderr, to a file that SIGHUP reopens
// (for logrotate), or nowhere. Neither log ever holds a token or a body.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace records {

enum class LogLevel { error, warn, info };

Result<LogLevel> parse_log_level(std::string_view text);
void set_log_level(LogLevel level);

// Repeated messages within `interval` of the first are counted, not written.
void set_log_repeat_interval(std::chrono::milliseconds interval);

void log_message(LogLevel level, std::string_view text);
inline void log_line(std::string_view text) {
  log_message(LogLevel::error, text);
}
inline void log_info(std::string_view text) {
  log_message(LogLevel::info, text);
}
// Writes the counts of repeats whose interval has ended; called a few times a
// second so a count shows even when the message stops coming.
void log_flush_repeats();

// The counting behind the collapse, apart from any clock or file so it can be
// tested. Each call returns the lines to write now.
class RepeatFilter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RepeatFilter(std::chrono::milliseconds interval) : interval_(interval) {}
  void set_interval(std::chrono::milliseconds interval) { interval_ = interval; }

  std::vector<std::string> add(std::string_view text, Clock::time_point now);
  std::vector<std::string> flush(Clock::time_point now);

 private:
  struct Seen {
    Clock::time_point since;
    std::uint64_t repeats = 0;
  };
  static constexpr std::size_t kMaxTracked = 256;
  std::string summary(const std::string& text, const Seen& seen) const;

  std::chrono::milliseconds interval_;
  std::map<std::string, Seen, std::less<>> seen_;
};

class AccessLog {
 public:
  // "-" is stderr; anything else a file, opened for appending (and created).
  static Result<std::unique_ptr<AccessLog>> open(const std::string& path);
  ~AccessLog();

  void write(std::string_view text);
  // Opens the path again (after logrotate moved the file); on failure the
  // old file stays in use and the reason is returned.
  Status reopen();

 private:
  AccessLog(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  std::mutex mutex_;
  int fd_;
};

}  // namespace records
