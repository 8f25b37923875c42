// The one way writes reach the store. Requests queue their writes here;
// writer threads (one for SQLite, one per pooled connection for PostgreSQL)
// take everything queued so far and commit it as one batch, so the disk sync
// is shared by all of them and SQLite never waits on its own lock.
//
// A request hears of its write only after the batch is committed, so a
// success reply always means the record is on disk. stop() finishes every
// write already queued before it returns.
//
// Group commit needs no waiting on purpose: while one commit syncs, new
// writes queue, and the next turn takes them all. A lone write is committed
// at once; under load each sync is shared by everything that arrived
// during the one before.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "metrics.h"
#include "record_store.h"

namespace records {

class StoreWriter {
 public:
  // Runs on a writer thread once the batch holding the write has ended.
  using Done = std::function<void(Result<WriteOutcome>)>;

  static constexpr std::size_t kMaxBatch = 1024;

  // `max_batch` 1 commits every write on its own (benchmarks compare).
  StoreWriter(RecordStore& store, Metrics& metrics, std::size_t max_batch = kMaxBatch);
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  void submit(Write write, Done done);
  void stop();

 private:
  struct Job {
    Write write;
    Done done;
  };
  void run();

  RecordStore& store_;
  Metrics& metrics_;
  const std::size_t max_batch_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace records
