// Batching writer threads in front of the store; see store_writer.h.
#include "store_writer.h"

#include "log.h"

namespace records {

StoreWriter::StoreWriter(RecordStore& store, Metrics& metrics) : store_(store), metrics_(metrics) {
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
  done(fail("the server is shutting down"));
}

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
      while (!queue_.empty() && jobs.size() < kMaxBatch) {
        jobs.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    for (Job& job : jobs) batch.push_back(std::move(job.write));
    auto outcomes = store_.apply(batch);
    metrics_.store_batch(batch.size(), outcomes.ok());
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
