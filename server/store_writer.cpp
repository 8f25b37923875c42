// Batching writer threads in front of the store; see store_writer.h.
#include "store_writer.h"

#include <algorithm>
#include <chrono>

#include "log.h"

namespace records {

// Callers queue jobs under one mutex; each writer thread takes up to max_batch_ of them, applies
// them to the store with the lock released, reports metrics and then answers each job through its
// callback. Stopping turns new jobs away while the threads drain what is queued. A max_batch of 0
// is raised to 1, because run() would otherwise take no job and loop forever on a non-empty queue.
StoreWriter::StoreWriter(RecordStore& store, Metrics& metrics, std::size_t max_batch)
    : store_(store), metrics_(metrics), max_batch_(std::max<std::size_t>(1, max_batch)) {
  for (int i = 0; i < store_.writers(); ++i) threads_.emplace_back([this] { run(); });
}

StoreWriter::~StoreWriter() {
  stop();
}

void StoreWriter::submit(Write write, Done done) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(Job{std::move(write), std::move(done)});
      wake_.notify_one();
      return;
    }
  }
  // Runs on the caller's thread, after the lock is released, so a callback that submits again does
  // not deadlock.
  done(fail("the server is shutting down"));
}

// Must not be called from a Done callback, as that writer thread would then join itself. A later
// call, such as the destructor's, finds threads_ empty.
void StoreWriter::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void StoreWriter::run() {
  std::vector<Job> jobs;
  std::vector<Write> batch;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to write
      while (!queue_.empty() && jobs.size() < max_batch_) {
        jobs.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    // Keeps the order of jobs, so batch[i], jobs[i] and outcomes[i] all belong to the same write.
    for (Job& job : jobs) batch.push_back(std::move(job.write));
    // Syncs are counted per batch only where one writer runs at a time.
    auto syncs_before = store_.syncs();
    auto started = std::chrono::steady_clock::now();
    auto outcomes = store_.apply(batch);
    Metrics::Batch report;
    report.writes = batch.size();
    report.ok = outcomes.ok();
    report.duration = std::chrono::steady_clock::now() - started;
    if (auto syncs_after = store_.syncs(); syncs_before && syncs_after && store_.writers() == 1)
      report.syncs = *syncs_after - *syncs_before;
    if (outcomes) {
      for (std::size_t i = 0; i < batch.size(); ++i)
        if ((*outcomes)[i].applied && (std::holds_alternative<NewUser>(batch[i]) ||
                                       std::holds_alternative<StoredBest>(batch[i])))
          ++report.changed;
    }
    metrics_.store_batch(report);
    metrics_.store_reconnects(store_.reconnects());
    if (!outcomes) log_line("store: " + outcomes.error());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (outcomes)
        jobs[i].done((*outcomes)[i]);
      else
        jobs[i].done(Error{outcomes.error()});
    }
    jobs.clear();
    batch.clear();
  }
}

}  // namespace records
