// The background writer of the settings file: one thread, one slot for the
// newest values, a count of what has been written so wait() knows when it
// is done.
#include "engine/settings_writer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "engine/settings_file.h"

namespace orbit {
namespace {

class FileWriter final : public SettingsWriter {
 public:
  explicit FileWriter(std::filesystem::path file)
      : file_(std::move(file)), thread_([this] { run(); }) {}

  ~FileWriter() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void submit(SettingsValues values) override {
    {
      std::lock_guard lock(mutex_);
      pending_ = std::move(values);
      ++submitted_;
      waiting_.store(true, std::memory_order_relaxed);
    }
    wake_.notify_all();
  }

  bool ready() const override { return !waiting_.load(std::memory_order_relaxed); }

  void wait() override {
    std::unique_lock lock(mutex_);
    const uint64_t target = submitted_;
    done_.wait(lock, [&] { return written_ >= target; });
  }

  std::vector<std::string> take_problems() override {
    std::lock_guard lock(mutex_);
    return std::exchange(problems_, {});
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return pending_ || stopping_; });
      if (!pending_) return;  // stopping, and everything is written
      SettingsValues values = std::move(*pending_);
      pending_.reset();
      waiting_.store(false, std::memory_order_relaxed);
      const uint64_t generation = submitted_;
      lock.unlock();

      std::string why;
      const bool ok = settings_file::replace(file_, encode_settings(values), why);

      lock.lock();
      if (!ok) problems_.push_back("cannot save " + file_.string() + ": " + why);
      written_ = generation;
      done_.notify_all();
    }
  }

  const std::filesystem::path file_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::optional<SettingsValues> pending_;
  // pending_ is set; read without the lock by ready().
  std::atomic<bool> waiting_{false};
  uint64_t submitted_ = 0;
  uint64_t written_ = 0;
  bool stopping_ = false;
  std::vector<std::string> problems_;
  std::thread thread_;  // last: it starts once everything above is ready
};

}  // namespace

std::unique_ptr<SettingsWriter> make_file_writer(std::filesystem::path file) {
  return std::make_unique<FileWriter>(std::move(file));
}

}  // namespace orbit
