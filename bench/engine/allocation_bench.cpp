// What the program's operator new and delete (memory/world_arena.h) cost
// where no world arena is current, as in the window game and every tool:
// against the C library's malloc and free, which the C++ runtime's own
// operator new calls, on the same sizes in the same run. Also: the same
// allocations inside an arena.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <new>
#include <string>

#include "memory/world_arena.h"
#include "support/ratio_reporter.h"

namespace {

// Sizes a scene build asks for: nodes, small strings, vectors, a few big.
constexpr std::array<size_t, 16> kSizes = {16, 24,  32, 48,  64, 24,   96, 128,
                                           40, 200, 32, 512, 56, 1500, 72, 4096};
constexpr size_t kBatch = 64;

// The arena is current only around the allocations: what the benchmark
// library allocates for itself must outlive the arena.
template <class Allocate, class Release>
void batches(benchmark::State& state, Allocate allocate, Release release,
             orbit::memory::WorldArena* arena = nullptr) {
  std::array<void*, kBatch> held{};
  for (auto _ : state) {
    {
      const orbit::memory::ArenaScope inside(arena);
      for (size_t i = 0; i < kBatch; ++i) held[i] = allocate(kSizes[i % kSizes.size()]);
    }
    benchmark::DoNotOptimize(held.data());
    for (size_t i = 0; i < kBatch; ++i) release(held[i]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

void BM_OperatorNew(benchmark::State& state) {
  batches(
      state, [](size_t n) { return ::operator new(n); }, [](void* p) { ::operator delete(p); });
}
BENCHMARK(BM_OperatorNew)->Name("operator_new_no_arena");

void BM_Malloc(benchmark::State& state) {
  batches(
      state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_Malloc)->Name("malloc");

void BM_OperatorNewInArena(benchmark::State& state) {
  std::string why;
  auto arena = orbit::memory::WorldArena::create(size_t(16) << 20, why);
  if (!arena) {
    state.SkipWithError(why.c_str());
    return;
  }
  batches(
      state, [](size_t n) { return ::operator new(n); }, [](void* p) { ::operator delete(p); },
      arena.get());
}
BENCHMARK(BM_OperatorNewInArena)->Name("operator_new_in_arena");

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orbit::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.print_ratio("operator new+delete, no arena / malloc+free", "operator_new_no_arena",
                       "malloc");
  reporter.print_ratio("operator new+delete, in an arena / malloc+free", "operator_new_in_arena",
                       "malloc");
  benchmark::Shutdown();
}
