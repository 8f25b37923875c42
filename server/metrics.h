// Request counts and durations for GET /metrics, in the Prometheus text
// format. Every worker thread writes only its own shard (relaxed atomics, no
// shared cache line on the request path); a scrape adds the shards up.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace records {

enum class Exchange : std::uint8_t {
  registration,
  insert_level_record,
  get_level_rating,
  insert_endless_record,
  get_endless_rating,
  healthz,
  metrics,
  other,
  readyz,
  get_level_place,
  get_endless_place,
  get_level_run,
  get_endless_run,
  insert_daily_record,
  get_daily_rating,
  get_daily_place,
  get_daily_run,
};
inline constexpr std::size_t kExchangeCount = 17;

std::string_view exchange_name(Exchange exchange);

class Metrics {
 public:
  explicit Metrics(int shards);

  // Called by worker `shard` only.
  void record(int shard, Exchange exchange, unsigned status, std::chrono::nanoseconds duration);

  // One batch through the store. `changed`: writes it applied (a commit
  // with none needs no sync); `syncs`: disk syncs during it, where counted.
  struct Batch {
    std::size_t writes = 0;
    std::size_t changed = 0;
    bool ok = false;
    std::chrono::nanoseconds duration{0};
    std::optional<std::uint64_t> syncs;
  };
  void store_batch(const Batch& batch);
  // A store failure outside a batch (e.g. refreshing a board from it).
  void store_error() { store_errors_.fetch_add(1, std::memory_order_relaxed); }
  void store_reconnects(std::uint64_t total) { store_reconnects_.store(total); }
  void connection_opened() { open_connections_.fetch_add(1, std::memory_order_relaxed); }
  void connection_closed() { open_connections_.fetch_sub(1, std::memory_order_relaxed); }
  void connection_refused() { refused_connections_.fetch_add(1, std::memory_order_relaxed); }

  std::string render(std::size_t users) const;

 private:
  static constexpr std::array<unsigned, 12> kStatuses = {200, 400, 403, 404, 405, 408,
                                                         409, 413, 429, 431, 500, 503};
  static constexpr std::size_t kStatusSlots = kStatuses.size() + 1;  // + "other"
  static constexpr std::array<double, 9> kBuckets = {0.0001, 0.0005, 0.001, 0.005, 0.01,
                                                     0.05,   0.1,    0.5,   1.0};

  using Counter = std::atomic<std::uint64_t>;
  struct Shard {
    std::array<std::array<Counter, kStatusSlots>, kExchangeCount> requests{};
    std::array<std::array<Counter, kBuckets.size() + 1>, kExchangeCount> buckets{};
    std::array<Counter, kExchangeCount> duration_ns{};
  };

  static void bump(Counter& c, std::uint64_t by = 1) {
    c.store(c.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
  }

  std::vector<std::unique_ptr<Shard>> shards_;
  Counter store_batches_{0}, store_writes_{0}, store_failures_{0};
  Counter store_commits_{0}, store_syncs_{0}, store_unsynced_{0}, store_errors_{0};
  Counter store_reconnects_{0}, store_duration_ns_{0};
  std::array<Counter, kBuckets.size() + 1> store_buckets_{};
  std::atomic<bool> store_counts_syncs_{false};
  std::atomic<std::int64_t> open_connections_{0};
  Counter refused_connections_{0};
};

}  // namespace records
