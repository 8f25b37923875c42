// The records store: the durable copy of users and their bests. The server
// answers reads from memory (boards.h); the store is written on each
// accepted change and read at start to rebuild that memory.
//
// Writes arrive in batches so that one transaction (and one sync to disk)
// covers many requests. Each write in a batch succeeds or is declined on its
// own (a taken name, a best that is no longer better); only a failure of the
// store itself fails the batch, and then nothing of it was kept. A batch that
// returns has been committed durably: synced to disk (SQLite) or committed
// with synchronous_commit on (PostgreSQL).
//
// A shared store (PostgreSQL) may be written by several server processes.
// Such a process holds only what it can prove current: users it has seen
// (which the server never changes; an outside change is announced), and
// boards refreshed from the store whenever wait_for_changes() reports one.
//
// Implementations: SQLite (store_sqlite.h) and PostgreSQL (store_postgres.h).
// Every statement is parameterised; no outside text is ever part of SQL.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "place.h"
#include "result.h"
#include "rules.h"

namespace records {

struct StoredUser {
  std::int64_t id = 0;
  std::string name;
  std::string token_hash;
  std::string nonce_hash;  // of its registration nonce; empty without one
  std::string name_key;    // as the store keeps it (rules.h)
};

struct StoredBest {
  std::int64_t user_id = 0;
  int board = 0;           // 0..14 a level, kEndlessBoard the endless rating
  std::int64_t value = 0;  // tenths of a second, or an endless score
  std::int64_t seq = 0;    // submission order: the earlier wins a tie
  // Replayed from its run (run_verifier.h). A proven best replaces an
  // unproven one whatever their values; an unproven one never replaces a
  // proven one. Rows from before runs were proven read as unproven.
  bool proven = true;
  // The run it was replayed from (the game's run field); empty if unproven.
  // Written with the best, read back only by FindRun, never at start.
  std::string run{};
};

// One line of a board as the store ranks it.
struct RankedBest {
  StoredBest best;
  std::string name;
};

// Receives everything kept, row by row, when the boards are built from the
// store: expect() first (counts, perhaps estimated, as a hint for
// reserving; it also starts a load again that was retried on a fresh
// connection), then every user, every reserved name key, then every best.
// Nothing is held whole on the way, so a load needs little more memory than
// the boards themselves.
class LoadSink {
 public:
  virtual ~LoadSink() = default;
  virtual void expect(std::size_t users, std::size_t bests) = 0;
  virtual void user(const StoredUser& user) = 0;
  // A key no new name may take: names kept from before share it (rules.h).
  virtual void reserved_key(std::string_view key) = 0;
  virtual void best(const StoredBest& best) = 0;
  // The highest submission number the daily boards hold, which live in the
  // store alone: numbers handed out later must come after it.
  virtual void daily_seq(std::int64_t) {}
};

struct NewUser {
  std::string name;      // in NFC
  std::string name_key;  // what makes it unique (rules.h); refused when reserved
  std::string token_hash;
  std::string nonce_hash;  // SHA-256 of the registration nonce, or empty
};

// Reads that travel with the writes, so that they see every commit before
// them and never block a request thread on the store.
struct FindUser {
  std::string name_key;
};
struct Probe {};  // answers when the store can run a query
// The run of a player's proven best on a board, by the player's name key.
struct FindRun {
  std::string name_key;
  int board = 0;
};

// A daily run's proven score for its UTC day (the game's
// records/daily_course.h), kept while better than the user's best of that
// day, and like a CheckedBest only while the user's token hash in the store
// is still `token_hash` (then the registration nonce is retired). Daily
// boards live in the store alone: the server keeps no copy in memory.
struct DailyBest {
  std::int64_t day = 0;
  std::int64_t user_id = 0;
  std::int64_t score = 0;
  std::int64_t seq = 0;  // a shared store numbers submissions itself
  std::string run;
  std::string token_hash;
};
// A day's board as the daily exchanges read it: its first `top` rows; with
// a name key, that player's place; and, when `run` is asked for, the run of
// that player's best (or of the first place's, without a name key).
struct FindDaily {
  std::int64_t day = 0;
  int top = 0;
  std::string name_key;
  bool run = false;
};

// A retried registration: a fresh token for the user, applied only while
// the user's registration nonce hash is still `nonce_hash`.
struct NewToken {
  std::int64_t user_id = 0;
  std::string nonce_hash;
  std::string token_hash;
};

// A submission checked against the store itself: kept only while the
// user's token hash in the store is still `token_hash`, so a token replaced
// through any server of a shared store is refused by all of them at once.
// Once the token is proven, the user's registration nonce is retired: the
// game has its token, and nobody may have a fresh one made with the nonce.
struct CheckedBest {
  StoredBest best;
  std::string token_hash;
};

using Write = std::variant<NewUser, StoredBest, FindUser, Probe, NewToken, CheckedBest, FindRun,
                           DailyBest, FindDaily>;

struct WriteOutcome {
  bool applied = false;      // false: name taken, best not better, user not found
  std::int64_t user_id = 0;  // of an applied NewUser, a StoredBest, a found user
  std::int64_t seq = 0;      // of an applied StoredBest, as stored
  StoredUser found;          // of a found user
  bool refused = false;      // a CheckedBest whose token the store does not hold
  std::string run{};         // of a found run
  // Of a FindDaily: the rows asked for (best.value the score), and the
  // player's place when one was named and ranked.
  std::vector<RankedBest> rows{};
  std::optional<Place> place{};
};

// What other processes changed in a shared store since the last call.
struct Changes {
  bool everything = false;  // reload it all (an outside edit, or news may be lost)
  std::bitset<kBoardCount> boards;
  // Bests kept by any process, as announced, for the ranks below each top.
  std::vector<RankedBest> bests;
  bool any() const { return everything || boards.any() || !bests.empty(); }
};

class RecordStore {
 public:
  virtual ~RecordStore() = default;

  // Everything kept, into `sink`, for rebuilding the boards; one
  // consistent snapshot of the store. On failure the sink holds a part.
  virtual Status load(LoadSink& sink) = 0;

  // Applies a batch in one transaction; one outcome per write, in order.
  virtual Result<std::vector<WriteOutcome>> apply(const std::vector<Write>& batch) = 0;

  // How many threads may call apply() at once (SQLite: 1; a pool: its size).
  virtual int writers() const = 0;

  // Disk syncs made so far, where the store can count them (SQLite).
  virtual std::optional<std::uint64_t> syncs() const { return std::nullopt; }

  // Dead connections replaced so far (a pool after a database restart).
  virtual std::uint64_t reconnects() const { return 0; }

  // Shared stores only: may another process write it?
  virtual bool shared() const { return false; }
  // Shared stores only: whether top() and the news of other processes'
  // bests include unproven ones (record_store.h's StoredBest::proven).
  virtual void show_unproven(bool) {}
  // The top `n` of a board.
  virtual Result<std::vector<RankedBest>> top(int board, int n);
  // Waits up to `timeout` for news of changes made by any process.
  virtual Result<Changes> wait_for_changes(std::chrono::milliseconds timeout);
};

// Opens "sqlite:PATH" or "postgresql://..." ("postgres://..." too), applying
// pending schema migrations before it returns.
Result<std::unique_ptr<RecordStore>> open_store(std::string_view db);

}  // namespace records
