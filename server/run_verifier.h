// Proof of records: each submitted run (the game's run field) is played again
// in the game's own headless core, on a bounded pool of threads of its own,
// never on the network threads. The time or score a record keeps is the one
// the replay gives.
//
// Each worker keeps one warm replayer (scene catalog, component types,
// services) for its life. The queue is bounded: a run that finds it full is
// refused at once (submit returns false), so a flood of runs costs the
// boards nothing but those threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "records/run_field.h"
#include "result.h"

namespace records {

struct ProofRequest {
  orbit::records::Run run;
  int board = 0;             // a level index or kEndlessBoard
  std::int64_t claimed = 0;  // tenths, or an endless score, as the form said
};

struct Proof {
  bool proven = false;
  std::string refusal;     // one line, when not proven
  std::int64_t value = 0;  // what the replay gave: tenths or a score
};

// Checks what a replay gave against what the record claimed; the pure part
// of the proof, kept apart for the tests.
Proof judge(const ProofRequest& request, const std::optional<std::int64_t>& replayed_level,
            float replayed_time, std::int32_t replayed_score);

class RunVerifier {
 public:
  // Builds one replayer per thread over the game's scenes at `scenes_dir`;
  // a scene that cannot be built is a one-line error.
  static Result<std::unique_ptr<RunVerifier>> start(const std::filesystem::path& scenes_dir,
                                                    int threads, std::size_t queue_limit);
  ~RunVerifier();
  RunVerifier(const RunVerifier&) = delete;
  RunVerifier& operator=(const RunVerifier&) = delete;

  // Queues the run; `done` is called once, on a verifier thread. False, and
  // `done` is never called, when the queue is full or the pool stopped.
  bool submit(ProofRequest request, std::function<void(Proof)> done);
  // Finishes the runs already queued, then ends the threads. Idempotent.
  void stop();

  int threads() const { return static_cast<int>(workers_.size()); }
  std::size_t queue_limit() const { return limit_; }

 private:
  struct Job {
    ProofRequest request;
    std::function<void(Proof)> done;
  };
  struct Worker;
  explicit RunVerifier(std::size_t queue_limit);
  void work(Worker& worker);

  std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace records
