// The background replacer of small files; see file_replacer.h.
#include "engine/file_replacer.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/settings_file.h"

namespace orbit {

// Passes file contents from the caller to one worker thread through a map guarded by a mutex. The
// worker takes the whole map as a batch, writes it with the lock released, then records failures
// and progress under the lock again. Progress is two counters: submitted grows with each call, and
// written catches up to the value read when the batch was taken.
struct FileReplacer::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  std::map<std::filesystem::path, std::string> pending;
  uint64_t submitted = 0;
  uint64_t written = 0;
  bool stopping = false;
  std::vector<std::string> problems;
  std::thread thread;

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return !pending.empty() || stopping; });
      if (pending.empty()) return;  // stopping, and everything is written
      auto batch = std::exchange(pending, {});
      // Read under the same lock as the swap, so it covers exactly this batch: if a fourth submit
      // arrives while three are being written, written becomes 3 and a wait for 4 goes on.
      const uint64_t generation = submitted;
      lock.unlock();

      std::vector<std::string> failed;
      for (const auto& [file, contents] : batch) {
        std::string why;
        if (!settings_file::replace(file, contents, why))
          failed.push_back("cannot save " + file.string() + ": " + why);
      }

      lock.lock();
      // Stored before the waiters are woken, so take_problems() after wait() includes these
      // failures.
      for (std::string& line : failed) problems.push_back(std::move(line));
      written = generation;
      done.notify_all();
    }
  }
};

FileReplacer::FileReplacer() : state_(std::make_unique<State>()) {}

FileReplacer::~FileReplacer() {
  // The thread starts with the first submit, so without one there is nothing to write.
  if (!state_->thread.joinable()) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  state_->thread.join();
}

void FileReplacer::submit(std::filesystem::path file, std::string contents) {
  {
    std::lock_guard lock(state_->mutex);
    state_->pending[std::move(file)] = std::move(contents);
    // Counts calls, not files: two texts for one path add 2.
    ++state_->submitted;
  }
  // Started on first use: a scene that never saves a file costs no thread.
  if (!state_->thread.joinable()) state_->thread = std::thread([s = state_.get()] { s->run(); });
  state_->wake.notify_all();
}

void FileReplacer::wait() {
  std::unique_lock lock(state_->mutex);
  const uint64_t target = state_->submitted;
  state_->done.wait(lock, [&] { return state_->written >= target; });
}

std::vector<std::string> FileReplacer::take_problems() {
  std::lock_guard lock(state_->mutex);
  return std::exchange(state_->problems, {});
}

}  // namespace orbit
