// Group commit on SQLite with every commit synced to disk: registrations
// from 32 clients at once (each sends its next write when the last one is
// acknowledged, as players do) through the store writer, batched as the
// server runs it and with one write per commit, beside the raw baseline of
// one write per commit straight into the store, measured in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "metrics.h"
#include "record_store.h"
#include "store_writer.h"
#include "support/ratio_reporter.h"
#include "tokens.h"

namespace {

using namespace records;
namespace fs = std::filesystem;

constexpr int kClients = 32;
constexpr int kWritesPerIteration = 256;

struct Store {
  Store() {
    static int counter = 0;
    dir = fs::temp_directory_path() /
          ("orbit-commit-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
    auto opened = open_store("sqlite:" + (dir / "records.db").string());
    if (opened) store = std::move(*opened);
  }
  ~Store() {
    store.reset();
    fs::remove_all(dir);
  }
  NewUser next_user() {
    std::string name = "user" + std::to_string(next++);
    return NewUser{name, name, token_hash(name), {}};
  }
  fs::path dir;
  std::unique_ptr<RecordStore> store;
  long next = 0;
};

void BM_raw_one_per_commit(benchmark::State& state) {
  Store s;
  if (!s.store) return state.SkipWithError("cannot open the store");
  for (auto _ : state) {
    for (int i = 0; i < kWritesPerIteration; ++i) {
      auto done = s.store->apply({s.next_user()});
      if (!done) return state.SkipWithError(done.error().c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * kWritesPerIteration);
}

// kClients closed-loop clients through the writer; `max_batch` 1 forces a
// commit (and a sync) per write.
void through_writer(benchmark::State& state, std::size_t max_batch) {
  Store s;
  if (!s.store) return state.SkipWithError("cannot open the store");
  Metrics metrics(1);
  StoreWriter writer(*s.store, metrics, max_batch);
  std::mutex mutex;
  std::condition_variable finished;
  for (auto _ : state) {
    // `running` counts callbacks still inside this iteration's state, so the
    // iteration ends only once none of them can touch it any more.
    int left = kWritesPerIteration, sent = 0, running = 0;
    std::function<void()> send_one = [&] {
      NewUser user;
      {
        std::lock_guard lock(mutex);
        if (sent == kWritesPerIteration) return;
        ++sent;
        user = s.next_user();
      }
      writer.submit(std::move(user), [&](Result<WriteOutcome>) {
        {
          std::lock_guard lock(mutex);
          ++running;
          --left;
        }
        send_one();
        std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
      });
    };
    for (int c = 0; c < kClients; ++c) send_one();
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return left == 0 && running == 0; });
  }
  writer.stop();
  state.SetItemsProcessed(state.iterations() * kWritesPerIteration);
}

void BM_writer_one_per_commit(benchmark::State& state) {
  through_writer(state, 1);
}
void BM_writer_group_commit(benchmark::State& state) {
  through_writer(state, StoreWriter::kMaxBatch);
}

BENCHMARK(BM_raw_one_per_commit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_writer_one_per_commit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_writer_group_commit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orbit::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nwrites/s against raw one-per-commit SQLite (synchronous=FULL), %d clients:\n",
              kClients);
  // Time ratios inverted: a figure above 1 is that many times the throughput.
  for (const char* name :
       {"BM_writer_one_per_commit/real_time", "BM_writer_group_commit/real_time"}) {
    double m = reporter.seconds(name), b = reporter.seconds("BM_raw_one_per_commit/real_time");
    if (m > 0 && b > 0)
      std::printf("%-44s %8.2fx%s\n", name, b / m,
                  std::string_view(name).starts_with("BM_writer_group") ? "  target: >= 1" : "");
  }
  benchmark::Shutdown();
  return 0;
}
