// Per-address token buckets for the writing exchanges (registration and the
// two inserts). Each address may spend `per_minute` requests in a burst and
// regains them evenly over a minute; 0 turns the limit off.
//
// The table is split into shards by address so that worker threads rarely
// meet on one lock, and buckets that have refilled are dropped, so a stream
// of one-off addresses cannot grow it without bound.
#pragma once

#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace records {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RateLimiter(int per_minute) : per_minute_(per_minute) {}

  // Takes one token for `address`; false when its bucket is empty.
  bool allow(std::string_view address, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens;
    Clock::time_point updated;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
    Clock::time_point last_sweep{};
  };
  static constexpr std::size_t kShards = 32;
  static constexpr std::size_t kSweepAbove = 1024;

  double refill(const Bucket& bucket, Clock::time_point now) const;

  const int per_minute_;
  std::array<Shard, kShards> shards_;
};

}  // namespace records
