// The pool of replays behind the record exchanges; see run_verifier.h.
#include "run_verifier.h"

#include "engine/engine_types.h"
#include "engine/reflection.h"
#include "proof/run_replay.h"
#include "records/number_format.h"
#include "registry/game_types.h"
#include "rules.h"

namespace records {

using orbit::records::RunMode;

// Replays submitted runs on a fixed set of threads and checks each result against the claimed
// record. start() builds one worker per thread before the first thread runs; submit() appends a
// job under mutex_ and wakes one thread. work() takes jobs in order, replays outside the lock and
// passes the verdict of judge() to the job's callback. stop() raises stopping_ under the same
// mutex and joins the threads, which empty the queue first.
struct RunVerifier::Worker {
  orbit::TypeRegistry types;  // before the replayer, which reads it
  std::unique_ptr<orbit::proof::RunReplayer> replayer;
};

// Both branches demand an exact match, and proof.value is set only after it, so a refused proof
// keeps value 0. A level is compared in whole tenths: a replayed time written as "83.4" becomes
// 834 and proves only a claim of 834.
Proof judge(const ProofRequest& request, const std::optional<std::int64_t>& replayed_level,
            float replayed_time, std::int32_t replayed_score) {
  Proof proof;
  const bool endless = request.board == kEndlessBoard;
  if (endless) {
    if (replayed_score != request.claimed) {
      proof.refusal = "the run reaches " + std::to_string(replayed_score) + " planets, not " +
                      std::to_string(request.claimed);
      return proof;
    }
    proof.value = replayed_score;
  } else {
    if (!replayed_level || *replayed_level != request.board) {
      proof.refusal = "the run wins level_index " +
                      (replayed_level ? std::to_string(*replayed_level) : std::string("none")) +
                      ", not " + std::to_string(request.board);
      return proof;
    }
    // The same 0.1 s rounding the game applies to the record it sends.
    auto tenths = parse_level_tenths(orbit::format_tenths(replayed_time));
    if (!tenths) {
      proof.refusal = "the run's time cannot be a record: " + tenths.error();
      return proof;
    }
    if (*tenths != request.claimed) {
      proof.refusal = "the run gives " + format_value(request.board, *tenths) + " s, not " +
                      format_value(request.board, request.claimed) + " s";
      return proof;
    }
    proof.value = *tenths;
  }
  proof.proven = true;
  return proof;
}

RunVerifier::RunVerifier(std::size_t queue_limit) : limit_(queue_limit) {}

Result<std::unique_ptr<RunVerifier>> RunVerifier::start(const std::filesystem::path& scenes_dir,
                                                        int threads, std::size_t queue_limit) {
  std::unique_ptr<RunVerifier> pool(new RunVerifier(queue_limit));
  for (int i = 0; i < threads; ++i) {
    auto worker = std::make_unique<Worker>();
    std::string error;
    orbit::register_engine_types(worker->types);
    orbit::register_game_types(worker->types);
    worker->replayer = orbit::proof::RunReplayer::create(scenes_dir, worker->types, error);
    if (!worker->replayer) return fail("--scenes " + scenes_dir.string() + ": " + error);
    // Built once here, so a scene that cannot be built stops the start.
    for (RunMode mode : {RunMode::level, RunMode::endless})
      if (!worker->replayer->content_hash(mode, error))
        return fail("--scenes " + scenes_dir.string() + ": " + error);
    pool->workers_.push_back(std::move(worker));
  }
  // Threads start only once each worker is built, so workers_ no longer changes while they run,
  // and a failed start has no thread to join.
  for (auto& worker : pool->workers_)
    pool->threads_.emplace_back([p = pool.get(), w = worker.get()] { p->work(*w); });
  return pool;
}

RunVerifier::~RunVerifier() {
  stop();
}

bool RunVerifier::submit(ProofRequest request, std::function<void(Proof)> done) {
  {
    std::lock_guard lock(mutex_);
    // The flag is tested under the same lock that stop() sets it under, so no job can enter the
    // queue after the threads have seen it empty and left.
    if (stopping_ || queue_.size() >= limit_) return false;
    queue_.push_back({std::move(request), std::move(done)});
  }
  wake_.notify_one();
  return true;
}

void RunVerifier::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void RunVerifier::work(Worker& worker) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // The wait ends with an empty queue only when stopping_ is set, so jobs accepted before
      // stop() still run.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    const ProofRequest& r = job.request;
    Proof proof;
    const bool endless = r.board == kEndlessBoard;
    // A run of the wrong mode is refused before the replay, which is the costly step.
    if ((r.run.mode == RunMode::endless) != endless) {
      proof.refusal = endless ? "the run is of a level, not of endless mode"
                              : "the run is of endless mode, not of a level";
    } else {
      std::string why;
      const auto replayed = worker.replayer->replay(r.run, why);
      if (!replayed) {
        proof.refusal = why;
      } else {
        // judge() ignores the level on the endless board, hence nullopt there.
        proof = judge(r, endless ? std::nullopt : std::optional<std::int64_t>(replayed->level),
                      replayed->time, replayed->score);
      }
    }
    job.done(std::move(proof));
  }
}

}  // namespace records
