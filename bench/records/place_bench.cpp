// The place query at a million ranked players on SQLite: the store is filled
// with 1,000,000 users and their bests on a level and on endless, the boards
// are loaded from it as the server loads them at start, and a random
// player's place is asked for (the lookup and the reply text, which is all
// the handler does besides parsing). Beside it, in the same run, the
// baseline a table scan would cost: counting the bests ahead of the player
// over every value held, which is what a COUNT query does at best.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "boards.h"
#include "place.h"
#include "record_store.h"
#include "rules.h"
#include "support/ratio_reporter.h"

namespace {

using namespace records;
namespace fs = std::filesystem;

constexpr int kPlayers = 1'000'000;
constexpr int kLevel = 0;

std::string player_name(int i) {
  return "player" + std::to_string(i);
}

// Built once for every benchmark of the run.
struct Population {
  Population() {
    dir = fs::temp_directory_path() / ("orbit-place-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto opened = open_store("sqlite:" + (dir / "records.db").string());
    if (!opened) {
      error = opened.error();
      return;
    }
    std::unique_ptr<RecordStore> store = std::move(*opened);
    std::mt19937_64 random(42);
    constexpr int kBatch = 20'000;
    std::int64_t seq = 1;
    for (int first = 0; first < kPlayers && error.empty(); first += kBatch) {
      std::vector<Write> batch;
      for (int i = first; i < first + kBatch; ++i) {
        std::string name = player_name(i);
        batch.push_back(NewUser{name, name_key(name), "bench", {}});
      }
      auto users = store->apply(batch);
      if (!users) {
        error = users.error();
        break;
      }
      batch.clear();
      for (const WriteOutcome& user : *users) {
        std::int64_t tenths = 100 + static_cast<std::int64_t>(random() % 30'000);
        std::int64_t score = static_cast<std::int64_t>(random() % 100'000);
        batch.push_back(StoredBest{user.user_id, kLevel, tenths, seq++});
        batch.push_back(StoredBest{user.user_id, kEndlessBoard, score, seq++});
        level_keys.push_back(tenths);
      }
      if (auto bests = store->apply(batch); !bests) error = bests.error();
    }
    if (!error.empty()) return;
    if (auto loaded = boards.load(*store); !loaded) error = loaded.error();
  }
  ~Population() { fs::remove_all(dir); }

  fs::path dir;
  std::string error;
  Boards boards{10};
  std::vector<std::int64_t> level_keys;  // every level best, for the scan
};

Population& population() {
  static Population p;
  return p;
}

void BM_place_query(benchmark::State& state, int board) {
  Population& p = population();
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  std::mt19937 random(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 4096; ++i) keys.push_back(name_key(player_name(random() % kPlayers)));
  std::size_t n = 0;
  for (auto _ : state) {
    std::string reply = format_place(board, p.boards.place(board, keys[n++ % keys.size()]));
    benchmark::DoNotOptimize(reply);
  }
}

void BM_place_level(benchmark::State& state) {
  BM_place_query(state, kLevel);
}
void BM_place_endless(benchmark::State& state) {
  BM_place_query(state, kEndlessBoard);
}

void BM_count_scan_level(benchmark::State& state) {
  Population& p = population();
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  std::mt19937 random(7);
  for (auto _ : state) {
    std::int64_t own = p.level_keys[random() % p.level_keys.size()];
    auto ahead = std::count_if(p.level_keys.begin(), p.level_keys.end(),
                               [own](std::int64_t v) { return v < own; });
    benchmark::DoNotOptimize(ahead);
  }
}

BENCHMARK(BM_place_level)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_place_endless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_count_scan_level)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orbit::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nplace query at %d ranked players (SQLite store, boards as loaded at start):\n",
              kPlayers);
  for (const char* name : {"BM_place_level", "BM_place_endless"}) {
    double s = reporter.seconds(name);
    if (s > 0) std::printf("%-44s %8.2f us per call  target: <= 50 us\n", name, s * 1e6);
  }
  reporter.print_ratio("place (level) against a count scan", "BM_place_level",
                       "BM_count_scan_level");
  benchmark::Shutdown();
  return 0;
}
