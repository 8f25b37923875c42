// Board and place refreshes from a shared store; see store_follower.h.
#include "store_follower.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "log.h"

namespace records {
namespace {

// The longest one wait lasts, so that stop() is noticed soon.
constexpr std::chrono::milliseconds kLongestWait{100};

}  // namespace

StoreFollower::StoreFollower(RecordStore& store, Boards& boards, Metrics& metrics, int board_size,
                             std::chrono::milliseconds interval)
    : store_(store),
      boards_(boards),
      metrics_(metrics),
      board_size_(board_size),
      interval_(interval),
      thread_([this] { run(); }) {}

StoreFollower::~StoreFollower() {
  stop();
}

void StoreFollower::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void StoreFollower::run() {
  using Clock = std::chrono::steady_clock;
  Changes pending;
  Clock::time_point last_refresh = Clock::now() - interval_;
  bool failing = false;
  while (!stopping_) {
    auto wait = kLongestWait;
    if (pending.any())
      wait = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(
                            last_refresh + interval_ - Clock::now()),
                        std::chrono::milliseconds{0}, kLongestWait);
    auto news = store_.wait_for_changes(wait);
    if (!news) {
      metrics_.store_error();
      if (!failing) log_line("store: " + news.error() + "; boards wait until it answers");
      failing = true;
      continue;
    }
    if (failing) log_line("store: answering again; boards follow it");
    failing = false;
    pending.everything |= news->everything;
    pending.boards |= news->boards;
    std::move(news->bests.begin(), news->bests.end(), std::back_inserter(pending.bests));
    if (!pending.any() || Clock::now() < last_refresh + interval_) continue;
    last_refresh = Clock::now();
    if (!refresh(pending)) metrics_.store_error();
  }
}

bool StoreFollower::refresh(Changes& pending) {
  if (pending.everything) {
    if (!boards_.load(store_)) return false;
    ::malloc_trim(0);  // as at start: a load lets go of much on the way
    pending = Changes{};
    return true;
  }
  // Announced bests first: they keep every place current, not only the top.
  // Merging keeps the better of two values, so replays and our own writes
  // coming back change nothing.
  std::array<std::vector<RankedBest>, kBoardCount> by_board;
  for (RankedBest& row : pending.bests) by_board[row.best.board].push_back(std::move(row));
  pending.bests.clear();
  for (int b = 0; b < kBoardCount; ++b)
    if (!by_board[b].empty()) boards_.merge_top(b, by_board[b]);
  for (int b = 0; b < kBoardCount; ++b) {
    if (!pending.boards.test(static_cast<std::size_t>(b))) continue;
    auto rows = store_.top(b, board_size_);
    if (!rows) return false;
    boards_.merge_top(b, *rows);
    pending.boards.reset(static_cast<std::size_t>(b));
  }
  return true;
}

}  // namespace records
