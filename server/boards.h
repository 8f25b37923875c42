// The server's memory: every registered user and every best, ranked, with
// each board's reply text kept rendered. A rating GET copies a ready string
// and never touches the store or a contended lock; each write that changes a
// board's top entries renders that board again, once.
//
// Only changes the store has already kept are applied here (record_store.h),
// so memory never shows a record that a restart would lose. On a shared
// store this memory follows the store (store_follower.h). Readers on worker
// threads keep a private copy of each board's text, refreshed when the
// board's version moves (Boards::Reader). Each board ranks every best, not
// only its top, in an order-statistic tree (rank_tree.h), so a player's place
// is a lookup too.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "place.h"
#include "rank_tree.h"
#include "record_store.h"
#include "rules.h"

namespace records {

struct UserAuth {
  std::int64_t id = 0;
  std::string token_hash;
  std::string nonce_hash;  // of the registration nonce; empty without one
};

class Boards {
 public:
  explicit Boards(int board_size);

  // Rebuilds everything from the store's snapshot, at start.
  void load(const Snapshot& snapshot);

  // The key under which the user of `name` (as sent) is found: its
  // name_key, or the kept old key where names from before share that key.
  std::string lookup_key(std::string_view name) const;
  std::optional<UserAuth> find_user(std::string_view name_key) const;
  // Held by a user, or reserved for names from before that share it.
  bool name_taken(std::string_view name_key) const;
  // Would `value` replace the user's best on `board` (or be the first)?
  bool improves(std::int64_t user_id, int board, std::int64_t value) const;

  // Apply a change the store has kept. add_best ignores a value that is not
  // better than the one held, so racing writers cannot lower a board.
  void add_user(const StoredUser& user, std::string_view name_key);
  bool add_best(const StoredBest& best);
  // Takes rows of a board as a shared store holds them now (its top, or
  // bests other processes announced). Bests only improve, so keeping the
  // better of the two for each user makes the board shown the store's.
  void merge_top(int board, const std::vector<RankedBest>& rows);
  // A retried registration's fresh token, kept by the store.
  void replace_token(std::string_view name_key, const std::string& token_hash);
  // The store retired the user's registration nonce (its token was used).
  void retire_nonce(std::string_view name_key);

  // Submission order for ties; strictly increasing, also across restarts.
  std::int64_t next_seq() { return next_seq_.fetch_add(1); }
  std::size_t user_count() const;

  // The place of the user named by `name_key` on `board`, by the board's
  // order and tie rule; nothing when the user has no best there.
  std::optional<Place> place(int board, std::string_view name_key) const;

  // One per worker thread: not shared, not thread-safe itself.
  class Reader {
   public:
    explicit Reader(const Boards& boards) : boards_(&boards) {}
    // Valid for as long as the caller holds it, across later refreshes.
    const std::shared_ptr<const std::string>& text(int board);

   private:
    struct Cached {
      std::uint64_t version = ~std::uint64_t{0};
      std::shared_ptr<const std::string> text;
    };
    const Boards* boards_;
    std::array<Cached, kBoardCount> cache_;
  };

 private:
  // Ascending order is rank order (rank_key, rules.h).
  using Rank = std::tuple<std::int64_t /*sort key*/, std::int64_t /*seq*/, std::int64_t /*user*/>;

  struct Board {
    std::unordered_map<std::int64_t, Rank> best_of;
    RankTree<Rank> ranking;
    std::string text;
    std::atomic<std::uint64_t> version{0};
  };

  static Rank rank_of(const StoredBest& best) {
    return {rank_key(best.board, best.value), best.seq, best.user_id};
  }
  // Keeps `best` for its user if better than the one held; false if not.
  bool improve(const StoredBest& best);
  bool in_top(const Board& board, std::int64_t user_id) const;
  std::string lookup_key_locked(std::string_view name) const;
  void render(int board);  // with mutex_ held exclusively

  const std::size_t board_size_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, UserAuth> users_by_key_;
  std::unordered_set<std::string> reserved_keys_;
  std::unordered_map<std::int64_t, std::string> names_;
  // Every user with a known name, also those only seen on a shared store's
  // boards (whose token this process never needed), for place lookups.
  std::unordered_map<std::string, std::int64_t> ids_by_key_;
  std::array<Board, kBoardCount> boards_;
  std::atomic<std::int64_t> next_seq_{1};
};

}  // namespace records
