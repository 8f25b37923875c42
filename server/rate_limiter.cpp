// Token buckets per address; see rate_limiter.h.
#include "rate_limiter.h"

#include <algorithm>
#include <functional>

namespace records {

// Tokens come back evenly over time, up to one minute's worth: at 120 per minute, half a second
// adds one.
double RateLimiter::refill(const Bucket& bucket, Clock::time_point now) const {
  double minutes = std::chrono::duration<double, std::ratio<60>>(now - bucket.updated).count();
  return std::min<double>(per_minute_, bucket.tokens + minutes * per_minute_);
}

bool RateLimiter::allow(std::string_view address, Clock::time_point now) {
  if (per_minute_ <= 0) return true;
  Shard& shard = shards_[std::hash<std::string_view>{}(address) % kShards];
  std::lock_guard lock(shard.mutex);
  if (shard.buckets.size() > kSweepAbove && now - shard.last_sweep > std::chrono::seconds(10)) {
    shard.last_sweep = now;
    // A full bucket behaves like an absent one, which starts full, so dropping it forgets nothing.
    std::erase_if(shard.buckets,
                  [&](const auto& entry) { return refill(entry.second, now) >= per_minute_; });
  }
  auto [it, fresh] =
      shard.buckets.try_emplace(std::string(address), Bucket{double(per_minute_), now});
  Bucket& bucket = it->second;
  if (!fresh) {
    // Runs for refused calls too; the fraction gained is kept, so frequent retries do not delay
    // the next whole token.
    bucket.tokens = refill(bucket, now);
    bucket.updated = now;
  }
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

}  // namespace records
