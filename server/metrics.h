// Request counts and durations for GET /metrics, in the Prometheus text
// format. Every worker thread writes only its own shard (relaxed atomics, no
// shared cache line on the request path); a scrape adds the shards up.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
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
};
inline constexpr std::size_t kExchangeCount = 8;

std::string_view exchange_name(Exchange exchange);

class Metrics {
 public:
  explicit Metrics(int shards);

  // Called by worker `shard` only.
  void record(int shard, Exchange exchange, unsigned status, std::chrono::nanoseconds duration);

  void store_batch(std::size_t writes, bool ok);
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
  std::atomic<std::int64_t> open_connections_{0};
  Counter refused_connections_{0};
};

}  // namespace records
