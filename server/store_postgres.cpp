// PostgreSQL implementation of RecordStore on libpq; see store_postgres.h.
// Statements are prepared on each pooled connection and run with
// PQexecPrepared: values only ever travel as parameters. Results are owned by
// a small RAII holder, so every path clears them.
#include "store_postgres.h"

#include <libpq-fe.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <utility>

#include "rules.h"

namespace records {
namespace {

constexpr std::array<std::string_view, 2> kMigrations = {
    R"sql(
CREATE TABLE users (
  id BIGSERIAL PRIMARY KEY,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL UNIQUE,
  token_hash TEXT NOT NULL
);
CREATE TABLE level_bests (
  user_id BIGINT NOT NULL REFERENCES users(id),
  level_index INTEGER NOT NULL CHECK (level_index BETWEEN 0 AND 14),
  tenths BIGINT NOT NULL,
  seq BIGINT NOT NULL,
  PRIMARY KEY (user_id, level_index)
);
CREATE TABLE endless_bests (
  user_id BIGINT PRIMARY KEY REFERENCES users(id),
  score BIGINT NOT NULL,
  seq BIGINT NOT NULL
);
)sql",
    // Registration nonces (hashed), so that a retry of a registration whose
    // reply was lost gets a fresh token instead of "taken".
    R"sql(
CREATE TABLE registration_nonces (
  user_id BIGINT PRIMARY KEY REFERENCES users(id),
  nonce_hash TEXT NOT NULL
);
)sql",
};

// Any constant shared by every server instance: serialises their migrations.
constexpr std::string_view kMigrationLock = "SELECT pg_advisory_xact_lock(727382001)";

struct ConnCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnCloser>;

struct ResultClearer {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultClearer>;

std::string one_line(const char* message) {
  std::string text = message ? message : "unknown error";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

Error pg_error(PGconn* conn, std::string_view doing) {
  return fail("postgresql: " + std::string(doing) + ": " + one_line(PQerrorMessage(conn)));
}

// Runs SQL whose rows, if any, are not needed (a SELECT of a lock counts).
bool command_ok(PGconn* conn, const char* sql) {
  PgResult r(PQexec(conn, sql));
  if (!r) return false;
  auto status = PQresultStatus(r.get());
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

struct Statement {
  const char* name;
  const char* sql;
  int params;
};

constexpr Statement kInsertUser = {
    "insert_user",
    "INSERT INTO users (name, name_key, token_hash) VALUES ($1, $2, $3) "
    "ON CONFLICT (name_key) DO NOTHING RETURNING id",
    3};
constexpr Statement kUpsertLevel = {
    "upsert_level",
    "INSERT INTO level_bests (user_id, level_index, tenths, seq) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT (user_id, level_index) DO UPDATE SET tenths = excluded.tenths, "
    "seq = excluded.seq WHERE excluded.tenths < level_bests.tenths",
    4};
constexpr Statement kUpsertEndless = {
    "upsert_endless",
    "INSERT INTO endless_bests (user_id, score, seq) VALUES ($1, $2, $3) "
    "ON CONFLICT (user_id) DO UPDATE SET score = excluded.score, seq = excluded.seq "
    "WHERE excluded.score > endless_bests.score",
    3};
constexpr Statement kInsertNonce = {
    "insert_nonce", "INSERT INTO registration_nonces (user_id, nonce_hash) VALUES ($1, $2)", 2};
constexpr Statement kReplaceToken = {
    "replace_token",
    "UPDATE users SET token_hash = $1 WHERE id = $2 AND EXISTS (SELECT 1 FROM "
    "registration_nonces WHERE user_id = $2 AND nonce_hash = $3)",
    3};
constexpr Statement kStatements[] = {kInsertUser, kUpsertLevel, kUpsertEndless, kInsertNonce,
                                     kReplaceToken};

class PostgresStore final : public RecordStore {
 public:
  static Result<std::unique_ptr<RecordStore>> open(const std::string& conninfo, int pool_size) {
    auto store = std::unique_ptr<PostgresStore>(new PostgresStore(conninfo));
    for (int i = 0; i < pool_size; ++i) {
      auto conn = store->connect();
      if (!conn) return Error{conn.error()};
      if (i == 0) {
        if (auto st = migrate(conn->get()); !st) return Error{st.error()};
      }
      if (auto st = prepare(conn->get()); !st) return Error{st.error()};
      store->idle_.push_back(std::move(*conn));
    }
    store->size_ = pool_size;
    return std::unique_ptr<RecordStore>(std::move(store));
  }

  Result<Snapshot> load() override {
    Lease lease(*this);
    PGconn* conn = lease.get();
    if (!conn) return fail("postgresql: no connection");
    Snapshot snap;
    // One snapshot of all three tables.
    if (!command_ok(conn, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
      return pg_error(conn, "reading");
    auto query = [&](const char* sql) {
      return PgResult(PQexecParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0));
    };
    PgResult users = query(
        "SELECT id, name, token_hash, coalesce(nonce_hash, '') FROM users "
        "LEFT JOIN registration_nonces ON registration_nonces.user_id = users.id");
    PgResult levels = query("SELECT user_id, level_index, tenths, seq FROM level_bests");
    PgResult endless = query("SELECT user_id, score, seq FROM endless_bests");
    for (const PgResult* r : {&users, &levels, &endless}) {
      if (!*r || PQresultStatus(r->get()) != PGRES_TUPLES_OK) {
        Error error = pg_error(conn, "reading");
        command_ok(conn, "ROLLBACK");
        return error;
      }
    }
    command_ok(conn, "COMMIT");
    auto integer = [](const PgResult& r, int row, int col) {
      return std::stoll(PQgetvalue(r.get(), row, col));
    };
    for (int i = 0; i < PQntuples(users.get()); ++i)
      snap.users.push_back({integer(users, i, 0), PQgetvalue(users.get(), i, 1),
                            PQgetvalue(users.get(), i, 2), PQgetvalue(users.get(), i, 3)});
    for (int i = 0; i < PQntuples(levels.get()); ++i)
      snap.bests.push_back({integer(levels, i, 0), static_cast<int>(integer(levels, i, 1)),
                            integer(levels, i, 2), integer(levels, i, 3)});
    for (int i = 0; i < PQntuples(endless.get()); ++i)
      snap.bests.push_back(
          {integer(endless, i, 0), kEndlessBoard, integer(endless, i, 1), integer(endless, i, 2)});
    return snap;
  }

  Result<std::vector<WriteOutcome>> apply(const std::vector<Write>& batch) override {
    Lease lease(*this);
    PGconn* conn = lease.get();
    if (!conn) return fail("postgresql: no connection");
    if (!command_ok(conn, "BEGIN")) return pg_error(conn, "starting a transaction");
    std::vector<WriteOutcome> outcomes;
    outcomes.reserve(batch.size());
    for (const Write& write : batch) {
      auto outcome = std::visit([conn](const auto& w) { return apply_one(conn, w); }, write);
      if (!outcome) {
        command_ok(conn, "ROLLBACK");
        return Error{outcome.error()};
      }
      outcomes.push_back(*outcome);
    }
    PgResult commit(PQexec(conn, "COMMIT"));
    if (!commit || PQresultStatus(commit.get()) != PGRES_COMMAND_OK)
      return pg_error(conn, "committing");
    return outcomes;
  }

  int writers() const override { return size_; }

 private:
  // Borrows one pooled connection for a call; a connection that failed is
  // reset before it is handed out again.
  class Lease {
   public:
    explicit Lease(PostgresStore& store) : store_(store) {
      std::unique_lock lock(store_.mutex_);
      store_.available_.wait(lock, [&] { return !store_.idle_.empty(); });
      conn_ = std::move(store_.idle_.back());
      store_.idle_.pop_back();
      if (PQstatus(conn_.get()) != CONNECTION_OK) {
        lock.unlock();
        PQreset(conn_.get());
        if (PQstatus(conn_.get()) == CONNECTION_OK) static_cast<void>(prepare(conn_.get()));
      }
    }
    ~Lease() {
      std::lock_guard lock(store_.mutex_);
      store_.idle_.push_back(std::move(conn_));
      store_.available_.notify_one();
    }
    PGconn* get() const { return PQstatus(conn_.get()) == CONNECTION_OK ? conn_.get() : nullptr; }

   private:
    PostgresStore& store_;
    Conn conn_;
  };

  explicit PostgresStore(std::string conninfo) : conninfo_(std::move(conninfo)) {}

  Result<Conn> connect() const {
    Conn conn(PQconnectdb(conninfo_.c_str()));
    if (!conn) return fail("postgresql: out of memory connecting");
    if (PQstatus(conn.get()) != CONNECTION_OK) return pg_error(conn.get(), "connecting");
    // Keep server notices (e.g. "relation already exists") off our stderr.
    PQsetNoticeProcessor(
        conn.get(), [](void*, const char*) {}, nullptr);
    return conn;
  }

  static Status migrate(PGconn* conn) {
    if (!command_ok(conn, "BEGIN") || !command_ok(conn, kMigrationLock.data()) ||
        !command_ok(conn, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) {
      Error error = pg_error(conn, "preparing migrations");
      command_ok(conn, "ROLLBACK");
      return error;
    }
    PgResult r(PQexec(conn, "SELECT coalesce(max(version), 0) FROM schema_version"));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
      Error error = pg_error(conn, "reading schema version");
      command_ok(conn, "ROLLBACK");
      return error;
    }
    long version = std::stol(PQgetvalue(r.get(), 0, 0));
    if (version > static_cast<long>(kMigrations.size())) {
      command_ok(conn, "ROLLBACK");
      return fail("postgresql: schema version " + std::to_string(version) +
                  " is newer than this server knows (" + std::to_string(kMigrations.size()) + ")");
    }
    for (auto v = static_cast<std::size_t>(version); v < kMigrations.size(); ++v) {
      std::string sql = std::string(kMigrations[v]) + "INSERT INTO schema_version VALUES (" +
                        std::to_string(v + 1) + ");";
      if (!command_ok(conn, sql.c_str())) {
        Error error = pg_error(conn, "migrating to schema version " + std::to_string(v + 1));
        command_ok(conn, "ROLLBACK");
        return error;
      }
    }
    if (!command_ok(conn, "COMMIT")) return pg_error(conn, "committing migrations");
    return Done{};
  }

  static Status prepare(PGconn* conn) {
    for (const Statement& s : kStatements) {
      PgResult r(PQprepare(conn, s.name, s.sql, s.params, nullptr));
      if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        return pg_error(conn, std::string("preparing ") + s.name);
    }
    return Done{};
  }

  template <std::size_t N>
  static PgResult run(PGconn* conn, const Statement& s, const std::array<std::string, N>& args) {
    const char* values[N];
    for (std::size_t i = 0; i < N; ++i) values[i] = args[i].c_str();
    return PgResult(PQexecPrepared(conn, s.name, static_cast<int>(N), values, nullptr, nullptr, 0));
  }

  static Result<WriteOutcome> apply_one(PGconn* conn, const NewUser& user) {
    PgResult r = run(conn, kInsertUser, std::array{user.name, user.name_key, user.token_hash});
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return pg_error(conn, "adding a user");
    if (PQntuples(r.get()) == 0) return WriteOutcome{false, 0};
    const std::int64_t id = std::stoll(PQgetvalue(r.get(), 0, 0));
    if (!user.nonce_hash.empty()) {
      PgResult n = run(conn, kInsertNonce, std::array{std::to_string(id), user.nonce_hash});
      if (!n || PQresultStatus(n.get()) != PGRES_COMMAND_OK)
        return pg_error(conn, "adding a registration nonce");
    }
    return WriteOutcome{true, id};
  }

  static Result<WriteOutcome> apply_one(PGconn* conn, const NewToken& token) {
    PgResult r = run(conn, kReplaceToken,
                     std::array{token.token_hash, std::to_string(token.user_id), token.nonce_hash});
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
      return pg_error(conn, "replacing a token");
    return WriteOutcome{std::string_view(PQcmdTuples(r.get())) != "0", token.user_id};
  }

  static Result<WriteOutcome> apply_one(PGconn* conn, const StoredBest& best) {
    PgResult r = best.board == kEndlessBoard
                     ? run(conn, kUpsertEndless,
                           std::array{std::to_string(best.user_id), std::to_string(best.value),
                                      std::to_string(best.seq)})
                     : run(conn, kUpsertLevel,
                           std::array{std::to_string(best.user_id), std::to_string(best.board),
                                      std::to_string(best.value), std::to_string(best.seq)});
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) return pg_error(conn, "saving a best");
    return WriteOutcome{std::string_view(PQcmdTuples(r.get())) != "0", best.user_id};
  }

  std::string conninfo_;
  int size_ = 0;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<Conn> idle_;
};

}  // namespace

Result<std::unique_ptr<RecordStore>> open_postgres_store(const std::string& conninfo,
                                                         int pool_size) {
  return PostgresStore::open(conninfo, pool_size);
}

}  // namespace records
