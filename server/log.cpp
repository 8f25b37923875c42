// See log.h.
#include "log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace records {
namespace {

// One write may take only part of the text, so the loop moves on by what was taken. An interrupted
// call is retried; on any other failure, or a zero count, the rest is dropped and the caller is
// not told.
void write_fd(int fd, std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// The newline is joined on first so that text and line end go out in the same write.
void write_line(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  write_fd(STDERR_FILENO, line);
}

// stderr is one per process, and so is the state that guards it.
struct MessageLog {
  std::atomic<LogLevel> level{LogLevel::info};
  std::mutex mutex;
  RepeatFilter repeats{std::chrono::seconds(10)};
};

MessageLog& message_log() {
  static MessageLog log;
  return log;
}

}  // namespace

Result<LogLevel> parse_log_level(std::string_view text) {
  if (text == "error") return LogLevel::error;
  if (text == "warn") return LogLevel::warn;
  if (text == "info") return LogLevel::info;
  return fail("--log-level must be error, warn or info, not \"" + std::string(text) + "\"");
}

void set_log_level(LogLevel level) {
  message_log().level = level;
}

void set_log_repeat_interval(std::chrono::milliseconds interval) {
  MessageLog& log = message_log();
  std::lock_guard lock(log.mutex);
  log.repeats.set_interval(interval);
}

void log_message(LogLevel level, std::string_view text) {
  MessageLog& log = message_log();
  // Severity falls as the enum value rises: at level warn (1), info (2) is dropped and error (0)
  // passes. Testing before the lock spares filtered messages the mutex.
  if (level > log.level.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(log.mutex);
  for (const std::string& line : log.repeats.add(text, RepeatFilter::Clock::now()))
    write_line(line);
}

void log_flush_repeats() {
  MessageLog& log = message_log();
  std::lock_guard lock(log.mutex);
  for (const std::string& line : log.repeats.flush(RepeatFilter::Clock::now())) write_line(line);
}

std::string RepeatFilter::summary(const std::string& text, const Seen& seen) const {
  return text + " (repeated " + std::to_string(seen.repeats) + " more times in " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(interval_).count()) +
         " s)";
}

// Flushing first ends expired intervals, so the same text then counts as new. With a 10 s
// interval, a message at 0, 3 and 7 s is written once; at 12 s this returns "(repeated 2 more
// times in 10 s)" after the old text, then the text itself.
std::vector<std::string> RepeatFilter::add(std::string_view text, Clock::time_point now) {
  std::vector<std::string> out = flush(now);
  auto it = seen_.find(text);
  if (it != seen_.end()) {
    ++it->second.repeats;
    return out;
  }
  // A flood of distinct messages is written as it comes, untracked.
  if (seen_.size() < kMaxTracked) seen_.emplace(std::string(text), Seen{now, 0});
  out.emplace_back(text);
  return out;
}

std::vector<std::string> RepeatFilter::flush(Clock::time_point now) {
  std::vector<std::string> out;
  for (auto it = seen_.begin(); it != seen_.end();) {
    // The interval runs from the first occurrence and repeats do not extend it, so a steady stream
    // still yields a count each time it ends.
    if (now - it->second.since < interval_) {
      ++it;
      continue;
    }
    if (it->second.repeats > 0) out.push_back(summary(it->first, it->second));
    // Entries without repeats go too, freeing their place under kMaxTracked.
    it = seen_.erase(it);
  }
  return out;
}

Result<std::unique_ptr<AccessLog>> AccessLog::open(const std::string& path) {
  if (path == "-") return std::unique_ptr<AccessLog>(new AccessLog(path, STDERR_FILENO));
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) return fail("--access-log " + path + ": " + std::strerror(errno));
  return std::unique_ptr<AccessLog>(new AccessLog(path, fd));
}

AccessLog::~AccessLog() {
  if (fd_ != STDERR_FILENO) ::close(fd_);
}

void AccessLog::write(std::string_view text) {
  // The lock also keeps reopen() from closing the descriptor during a write.
  std::lock_guard lock(mutex_);
  write_fd(fd_, text);
}

Status AccessLog::reopen() {
  if (path_ == "-") return Done{};
  // Opened before the lock is taken, so workers writing lines do not wait for the file system.
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) return fail("access log " + path_ + ": " + std::strerror(errno));
  std::lock_guard lock(mutex_);
  ::close(fd_);
  fd_ = fd;
  return Done{};
}

}  // namespace records
