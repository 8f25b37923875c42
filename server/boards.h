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
// only its top (rank_list.h), so a player's place is a lookup too.
//
// Held compactly, for millions of players on a small machine: a user is 48
// bytes (id, token hash as raw bytes, where its name and key lie in one
// shared text) plus the name and key themselves and two 4-byte index
// cells; a best is a 16-byte entry of its board's ranking and an 8-byte
// cell of the board's map from user to value. Registration nonces, held by
// few users and only until their token is used, sit in a map of their own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "flat_index.h"
#include "place.h"
#include "rank_list.h"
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

  // Rebuilds everything from the store (at start, and when a shared store
  // has news it cannot tell in parts), row by row. If the store fails, the
  // boards stay as they were.
  Status load(RecordStore& store);
  // Whether loads keep unproven bests too (else only proven ones rank).
  void show_unproven(bool shown) { show_unproven_ = shown; }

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
  // Entries a rating board shows.
  std::size_t board_size() const { return board_size_; }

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
  struct User {
    std::int64_t id = 0;
    std::uint32_t text = 0;       // where its name starts in Users::text; its key follows
    std::uint16_t name_size = 0;  // bytes
    std::uint16_t key_size = 0;
    // A user only seen on a shared store's boards has no token here: its
    // submissions ask the store.
    bool authorised = false;
    std::array<std::uint8_t, 32> token{};  // SHA-256, raw
  };

  // Every known user, numbered in order of arrival.
  struct Users {
    std::vector<User> list;
    std::vector<char> text;  // every user's name and key, one after the other
    FlatIndex by_key;
    FlatIndex by_id;
    std::unordered_map<std::uint32_t, std::string> nonces;  // hex nonce hashes
    std::unordered_set<std::string> reserved;

    std::string_view name_of(std::uint32_t who) const;
    std::string_view key_of(std::uint32_t who) const;
    std::optional<std::uint32_t> find_key(std::string_view key) const;
    std::optional<std::uint32_t> find_id(std::int64_t id) const;
    // The user's number, added with `name` and `key` (without a token) when new.
    std::uint32_t add(std::int64_t id, std::string_view name, std::string_view key, bool& fresh);
    // The user's token and nonce as the store keeps them.
    void set_auth(std::uint32_t who, const std::string& token_hash, const std::string& nonce_hash);
    void reserve(std::size_t users, std::size_t text_bytes);
  };

  struct Board {
    FlatValues key_of;  // user -> rank_key of their best
    RankList ranking;
    std::string text;
    std::atomic<std::uint64_t> version{0};
  };

  class Loader;

  // Keeps `best` for its user if better than the one held; false if not.
  bool improve(std::uint32_t who, const StoredBest& best);
  bool in_top(const Board& board, std::uint32_t who) const;
  std::string lookup_key_locked(std::string_view name) const;
  void render(int board);  // with mutex_ held exclusively

  const std::size_t board_size_;
  mutable std::shared_mutex mutex_;
  Users users_;
  std::array<Board, kBoardCount> boards_;
  std::atomic<std::int64_t> next_seq_{1};
  bool show_unproven_ = false;
};

}  // namespace records
