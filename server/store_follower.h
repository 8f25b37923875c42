// Keeps this process's boards current with a shared store (PostgreSQL) that
// other server processes write too. A thread waits for the store's news of
// changes and refreshes each changed board's top from the store, at most
// once per interval, so a best committed by any server shows on this one's
// boards within about one interval. Every best kept is announced with its
// row too, and those rows are merged in the same refresh, so each player's
// place (not only the top) follows within the same bound. When the news may have been lost (the
// listening connection died), or someone edited the store by hand,
// everything is reloaded.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "boards.h"
#include "metrics.h"
#include "record_store.h"

namespace records {

class StoreFollower {
 public:
  StoreFollower(RecordStore& store, Boards& boards, Metrics& metrics, int board_size,
                std::chrono::milliseconds interval);
  ~StoreFollower();
  StoreFollower(const StoreFollower&) = delete;
  StoreFollower& operator=(const StoreFollower&) = delete;

  void stop();

 private:
  void run();
  bool refresh(Changes& pending);  // false: the store failed, try again later

  RecordStore& store_;
  Boards& boards_;
  Metrics& metrics_;
  const int board_size_;
  const std::chrono::milliseconds interval_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace records
