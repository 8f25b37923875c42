// The records store: the durable copy of users and their bests. The server
// answers every read from memory (boards.h); the store is written on each
// accepted change and read once, at start, to rebuild that memory.
//
// Writes arrive in batches so that one transaction (and one sync to disk)
// covers many requests. Each write in a batch succeeds or is declined on its
// own (a taken name, a best that is no longer better); only a failure of the
// store itself fails the batch, and then nothing of it was kept.
//
// Implementations: SQLite (store_sqlite.h) and PostgreSQL (store_postgres.h).
// Every statement is parameterised; no outside text is ever part of SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "result.h"

namespace records {

struct StoredUser {
  std::int64_t id = 0;
  std::string name;
  std::string token_hash;
  std::string nonce_hash;  // of its registration nonce; empty without one
};

struct StoredBest {
  std::int64_t user_id = 0;
  int board = 0;           // 0..14 a level, kEndlessBoard the endless rating
  std::int64_t value = 0;  // tenths of a second, or an endless score
  std::int64_t seq = 0;    // submission order: the earlier wins a tie
};

struct Snapshot {
  std::vector<StoredUser> users;
  std::vector<StoredBest> bests;
};

struct NewUser {
  std::string name;
  std::string name_key;  // the name folded for uniqueness (rules.h)
  std::string token_hash;
  std::string nonce_hash;  // SHA-256 of the registration nonce, or empty
};

// A retried registration: a fresh token for the user, applied only while
// the user's registration nonce hash is still `nonce_hash`.
struct NewToken {
  std::int64_t user_id = 0;
  std::string nonce_hash;
  std::string token_hash;
};

using Write = std::variant<NewUser, StoredBest, NewToken>;

struct WriteOutcome {
  bool applied = false;      // false: name taken, or the best was not better
  std::int64_t user_id = 0;  // of an applied NewUser
};

class RecordStore {
 public:
  virtual ~RecordStore() = default;

  // Everything kept, for rebuilding the boards at start.
  virtual Result<Snapshot> load() = 0;

  // Applies a batch in one transaction; one outcome per write, in order.
  virtual Result<std::vector<WriteOutcome>> apply(const std::vector<Write>& batch) = 0;

  // How many threads may call apply() at once (SQLite: 1; a pool: its size).
  virtual int writers() const = 0;
};

// Opens "sqlite:PATH" or "postgresql://..." ("postgres://..." too), applying
// pending schema migrations before it returns.
Result<std::unique_ptr<RecordStore>> open_store(std::string_view db);

}  // namespace records
