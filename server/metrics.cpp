// Prometheus text rendering of the server's counters; see metrics.h.
#include "metrics.h"

#include <cstdio>

namespace records {

// Counts request and store events and prints them as one Prometheus text page. Requests go through
// record, which updates the calling worker's shard, while store_batch adds to one set of counters
// shared by its callers. Both keep histogram buckets as separate counts, and render turns these
// into the running totals the format wants. Nothing takes a lock, so a page read during traffic
// can hold one counter from before an event and another from after it.
std::string_view exchange_name(Exchange exchange) {
  // The enum value is the index, so a new exchange has to take the same position here as in
  // Exchange: readyz has value 8 and reads kNames[8]. A missing entry would still compile and give
  // an empty label.
  static constexpr std::array<std::string_view, kExchangeCount> kNames = {"registration",
                                                                          "insert_level_record",
                                                                          "get_level_rating",
                                                                          "insert_edless_record",
                                                                          "get_edless_rating",
                                                                          "healthz",
                                                                          "metrics",
                                                                          "other",
                                                                          "readyz",
                                                                          "get_level_place",
                                                                          "get_edless_place",
                                                                          "get_level_run",
                                                                          "get_edless_run",
                                                                          "insert_daily_record",
                                                                          "get_daily_rating",
                                                                          "get_daily_place",
                                                                          "get_daily_run"};
  return kNames[static_cast<std::size_t>(exchange)];
}

// The shards are made once here and the vector does not change afterwards, so workers can index it
// without a lock. Each sits behind a pointer because its atomics can be neither copied nor moved.
Metrics::Metrics(int shards) {
  for (int i = 0; i < shards; ++i) shards_.push_back(std::make_unique<Shard>());
}

// Needs a shard index from 0 to one below the constructor's count, as the lookup has no bounds
// check. The counters are bumped one by one, so a scrape in between may see the request counted
// but not yet its duration.
void Metrics::record(int shard, Exchange exchange, unsigned status,
                     std::chrono::nanoseconds duration) {
  Shard& s = *shards_[static_cast<std::size_t>(shard)];
  auto e = static_cast<std::size_t>(exchange);
  // Starts at the slot past the known codes, which stays chosen when the loop finds no match: 404
  // gets slot 3, while 418 keeps slot 12, shown as "other".
  std::size_t slot = kStatuses.size();
  for (std::size_t i = 0; i < kStatuses.size(); ++i)
    if (kStatuses[i] == status) slot = i;
  // bump is a separate load and store, not an atomic add, so two threads using the same shard
  // would lose counts.
  bump(s.requests[e][slot]);
  double seconds = std::chrono::duration<double>(duration).count();
  // Finds the first bound that is not below the duration, as Prometheus bounds are inclusive. 2 ms
  // passes 0.0001, 0.0005 and 0.001 and stops at 0.005, index 3; anything over 1 s ends at index
  // 9, the +Inf bucket.
  std::size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  bump(s.buckets[e][bucket]);
  // Kept as whole nanoseconds so that adding loses no precision. A negative duration would wrap to
  // a huge unsigned number.
  bump(s.duration_ns[e], static_cast<std::uint64_t>(duration.count()));
}

// These counters are not sharded, so it uses real atomic adds, and calls from several threads lose
// nothing. Relaxed order is enough because no other data is published through them.
void Metrics::store_batch(const Batch& batch) {
  constexpr auto relaxed = std::memory_order_relaxed;
  // Failed batches count here too; the batch's writes then go either to the written or to the
  // failed total, never to both.
  store_batches_.fetch_add(1, relaxed);
  (batch.ok ? store_writes_ : store_failures_).fetch_add(batch.writes, relaxed);
  // One error for the batch, however many writes it held.
  if (!batch.ok) store_errors_.fetch_add(1, relaxed);
  // An absent value means syncs were not counted, which differs from a count of 0. The first batch
  // that brings a count turns the sync lines on in render, and nothing turns them off again.
  if (batch.syncs) {
    store_counts_syncs_.store(true, relaxed);
    store_syncs_.fetch_add(*batch.syncs, relaxed);
  }
  // A batch with 5 writes, 3 changed and 0 syncs adds one commit and one unsynced commit. With no
  // sync count it adds only the commit, and with nothing changed neither.
  if (batch.ok && batch.changed > 0) {
    store_commits_.fetch_add(1, relaxed);
    if (batch.syncs && *batch.syncs == 0) store_unsynced_.fetch_add(1, relaxed);
  }
  double seconds = std::chrono::duration<double>(batch.duration).count();
  std::size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  store_buckets_[bucket].fetch_add(1, relaxed);
  store_duration_ns_.fetch_add(static_cast<std::uint64_t>(batch.duration.count()), relaxed);
}

std::string Metrics::render(std::size_t users) const {
  std::string out;
  char line[256];
  // pick chooses one counter of a shard and has to return it by reference, since an atomic cannot
  // be copied; this is why the lambdas below spell out their return type.
  auto sum = [&](auto pick) {
    std::uint64_t total = 0;
    for (const auto& shard : shards_) total += pick(*shard).load(std::memory_order_relaxed);
    return total;
  };

  out += "# HELP records_requests_total Requests answered, by exchange and status.\n";
  out += "# TYPE records_requests_total counter\n";
  for (std::size_t e = 0; e < kExchangeCount; ++e) {
    auto name = exchange_name(static_cast<Exchange>(e));
    for (std::size_t slot = 0; slot < kStatusSlots; ++slot) {
      std::uint64_t n = sum([&](const Shard& s) -> const Counter& { return s.requests[e][slot]; });
      // Pairs that never occurred are left out, which keeps the page from listing 13 statuses for
      // every exchange.
      if (n == 0) continue;
      std::string status = slot < kStatuses.size() ? std::to_string(kStatuses[slot]) : "other";
      std::snprintf(line, sizeof line,
                    "records_requests_total{exchange=\"%.*s\",status=\"%s\"} %llu\n",
                    int(name.size()), name.data(), status.c_str(), (unsigned long long)n);
      out += line;
    }
  }

  out += "# HELP records_request_duration_seconds Time from a complete request to its reply.\n";
  out += "# TYPE records_request_duration_seconds histogram\n";
  for (std::size_t e = 0; e < kExchangeCount; ++e) {
    auto name = exchange_name(static_cast<Exchange>(e));
    // Histogram buckets count everything up to their bound, so stored counts of 3, 1 and 0 are
    // printed as 3, 4 and 4.
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b <= kBuckets.size(); ++b) {
      cumulative += sum([&](const Shard& s) -> const Counter& { return s.buckets[e][b]; });
      if (b < kBuckets.size())
        std::snprintf(line, sizeof line,
                      "records_request_duration_seconds_bucket{exchange=\"%.*s\",le=\"%g\"} %llu\n",
                      int(name.size()), name.data(), kBuckets[b], (unsigned long long)cumulative);
      else
        std::snprintf(
            line, sizeof line,
            "records_request_duration_seconds_bucket{exchange=\"%.*s\",le=\"+Inf\"} %llu\n",
            int(name.size()), name.data(), (unsigned long long)cumulative);
      out += line;
    }
    double seconds =
        1e-9 * double(sum([&](const Shard& s) -> const Counter& { return s.duration_ns[e]; }));
    // The count reuses the running total instead of reading again, so it equals the +Inf bucket
    // even while workers keep counting.
    std::snprintf(line, sizeof line,
                  "records_request_duration_seconds_sum{exchange=\"%.*s\"} %.6f\n"
                  "records_request_duration_seconds_count{exchange=\"%.*s\"} %llu\n",
                  int(name.size()), name.data(), seconds, int(name.size()), name.data(),
                  (unsigned long long)cumulative);
    out += line;
  }

  std::snprintf(
      line, sizeof line,
      "# TYPE records_store_batches_total counter\nrecords_store_batches_total %llu\n"
      "# TYPE records_store_writes_total counter\nrecords_store_writes_total %llu\n"
      "# TYPE records_store_failed_writes_total counter\nrecords_store_failed_writes_total %llu\n",
      (unsigned long long)store_batches_.load(), (unsigned long long)store_writes_.load(),
      (unsigned long long)store_failures_.load());
  out += line;
  // One counter with its help and type lines, as Prometheus reads them.
  auto counter = [&out](const char* name, const char* help, std::uint64_t value) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " counter\n";
    out += std::string(name) + " " + std::to_string(value) + "\n";
  };
  counter("records_store_commits_total",
          "Committed batches that changed something; a reply waits for its commit.",
          store_commits_.load());
  counter("records_store_batched_writes_total", "Writes in committed batches.",
          store_writes_.load());
  // Without this check, a store that does not count syncs would show zeros that look like
  // measurements.
  if (store_counts_syncs_.load()) {
    counter("records_store_syncs_total", "Disk syncs made by the store.", store_syncs_.load());
    counter("records_store_unsynced_commits_total",
            "Commits that changed something but returned without a disk sync (must stay 0).",
            store_unsynced_.load());
  }
  counter("records_store_errors_total", "Store operations that failed.", store_errors_.load());
  counter("records_store_reconnects_total", "Dead store connections replaced.",
          store_reconnects_.load());
  out +=
      "# HELP records_store_batch_duration_seconds Time of one batch in the store, commit "
      "and sync included.\n# TYPE records_store_batch_duration_seconds histogram\n";
  std::uint64_t cumulative = 0;
  // The loop goes one past the last bound to take in the overflow count, so the final total covers
  // every batch read, failed ones included.
  for (std::size_t b = 0; b <= kBuckets.size(); ++b) {
    cumulative += store_buckets_[b].load();
    if (b < kBuckets.size())
      std::snprintf(line, sizeof line,
                    "records_store_batch_duration_seconds_bucket{le=\"%g\"} %llu\n", kBuckets[b],
                    (unsigned long long)cumulative);
    else
      std::snprintf(line, sizeof line,
                    "records_store_batch_duration_seconds_bucket{le=\"+Inf\"} %llu\n",
                    (unsigned long long)cumulative);
    out += line;
  }
  std::snprintf(line, sizeof line,
                "records_store_batch_duration_seconds_sum %.6f\n"
                "records_store_batch_duration_seconds_count %llu\n",
                1e-9 * double(store_duration_ns_.load()), (unsigned long long)cumulative);
  out += line;
  // Open connections are printed as signed because that counter also goes down; the user count is
  // the caller's and is not stored here.
  std::snprintf(line, sizeof line,
                "# TYPE records_open_connections gauge\nrecords_open_connections %lld\n"
                "# TYPE records_refused_connections_total counter\n"
                "records_refused_connections_total %llu\n"
                "# TYPE records_users gauge\nrecords_users %zu\n",
                (long long)open_connections_.load(),
                (unsigned long long)refused_connections_.load(), users);
  out += line;
  return out;
}

}  // namespace records
