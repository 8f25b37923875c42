// PostgreSQL implementation of RecordStore on libpq; see store_postgres.h.
// Statements are prepared on each pooled connection and run with
// PQexecPrepared: values only ever travel as parameters. Results are owned by
// a small RAII holder, so every path clears them. One more connection of its
// own LISTENs for the changes every server announces (migration 2).
#include "store_postgres.h"

#include <libpq-fe.h>
#include <poll.h>

#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "rules.h"

namespace records {
namespace {

// Stores users, tokens, bests and daily scores in PostgreSQL and reports what other servers change
// there. Opening the store migrates the schema on the first connection, prepares the statements on
// each one and then starts a separate listening connection. Calls borrow a pooled connection
// through with_retry(), which may run the work twice, so writes must be repeatable. A batch is one
// transaction, each write handled by its apply_one() overload; announcements sent at commit come
// back through wait_for_changes(). Migrations run in array order, entry i giving schema version i
// + 1, so a new one belongs at the end.
constexpr std::array<std::string_view, 6> kMigrations = {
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
    // Several servers on one database: submission order from one sequence,
    // board queries by index, and every change announced to all of them
    // (the payload is "schema/board", "schema/endless" or "schema/all").
    R"sql(
CREATE SEQUENCE best_seq;
SELECT setval('best_seq', greatest(1, (SELECT coalesce(max(seq), 0) FROM level_bests),
                                      (SELECT coalesce(max(seq), 0) FROM endless_bests)));
CREATE INDEX level_bests_rank ON level_bests (level_index, tenths, seq);
CREATE INDEX endless_bests_rank ON endless_bests (score DESC, seq);
CREATE FUNCTION records_announce() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('DELETE', 'TRUNCATE') OR TG_TABLE_NAME = 'users' THEN
    PERFORM pg_notify('orbit_records', TG_TABLE_SCHEMA || '/all');
  ELSIF TG_TABLE_NAME = 'level_bests' THEN
    PERFORM pg_notify('orbit_records', TG_TABLE_SCHEMA || '/' || NEW.level_index);
  ELSE
    PERFORM pg_notify('orbit_records', TG_TABLE_SCHEMA || '/endless');
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER users_announce AFTER UPDATE OR DELETE ON users
  FOR EACH ROW EXECUTE FUNCTION records_announce();
CREATE TRIGGER level_bests_announce AFTER INSERT OR UPDATE OR DELETE ON level_bests
  FOR EACH ROW EXECUTE FUNCTION records_announce();
CREATE TRIGGER endless_bests_announce AFTER INSERT OR UPDATE OR DELETE ON endless_bests
  FOR EACH ROW EXECUTE FUNCTION records_announce();
CREATE TRIGGER users_truncate_announce AFTER TRUNCATE ON users
  FOR EACH STATEMENT EXECUTE FUNCTION records_announce();
CREATE TRIGGER level_bests_truncate_announce AFTER TRUNCATE ON level_bests
  FOR EACH STATEMENT EXECUTE FUNCTION records_announce();
CREATE TRIGGER endless_bests_truncate_announce AFTER TRUNCATE ON endless_bests
  FOR EACH STATEMENT EXECUTE FUNCTION records_announce();
)sql",
    // Registration nonces (hashed), so that a retry of a registration whose
    // reply was lost gets a fresh token instead of "taken".
    R"sql(
CREATE TABLE registration_nonces (
  user_id BIGINT PRIMARY KEY REFERENCES users(id),
  nonce_hash TEXT NOT NULL
);
)sql",
    // Proven bests: replayed from the run that came with them. Every row
    // kept before is unproven.
    R"sql(
ALTER TABLE level_bests ADD COLUMN proven BOOLEAN NOT NULL DEFAULT false;
ALTER TABLE endless_bests ADD COLUMN proven BOOLEAN NOT NULL DEFAULT false;
ALTER TABLE level_bests ADD COLUMN run TEXT NOT NULL DEFAULT '';
ALTER TABLE endless_bests ADD COLUMN run TEXT NOT NULL DEFAULT '';
)sql",
    // Name keys that make look-alike names one player (rules.h): every
    // user's key is made again by rekey() in the same transaction, and the
    // keys two old names now share are reserved.
    R"sql(
CREATE TABLE reserved_name_keys (name_key TEXT PRIMARY KEY);
)sql",
    // Daily boards: each player's best proven score of a UTC day, numbered
    // from the same sequence as every other best. Read from here by every
    // server, so nothing needs announcing.
    R"sql(
CREATE TABLE daily_bests (
  day INTEGER NOT NULL,
  user_id BIGINT NOT NULL REFERENCES users(id),
  score BIGINT NOT NULL,
  seq BIGINT NOT NULL,
  run TEXT NOT NULL,
  PRIMARY KEY (day, user_id)
);
CREATE INDEX daily_bests_rank ON daily_bests (day, score DESC, seq);
)sql",
};

// The migration after which users' keys are made again.
constexpr std::size_t kRekeyMigration = 5;

// The same name is spelled out in the trigger function, in rekey() and in the LISTEN command; all
// of them have to change together, or announcements go unheard.
constexpr const char* kChannel = "orbit_records";
// Spelled out again in both upserts and in listen(). take_notices() uses it to tell a full row
// from a mere board number.
constexpr const char* kBestsChannel = "orbit_records_bests";

// Any constant shared by every server instance: serialises their migrations.
constexpr std::string_view kMigrationLock = "SELECT pg_advisory_xact_lock(727382001)";

// PQfinish is needed for a connection that failed to open too, since libpq still allocates an
// object for it; holding it in Conn covers the error returns.
struct ConnCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnCloser>;

// PQgetvalue returns pointers into the result, so text has to be copied out before the holder goes
// away.
struct ResultClearer {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultClearer>;

// Trailing newlines go first and inner ones turn into spaces, so "ERROR: a\nDETAIL: b\n" becomes
// "ERROR: a DETAIL: b" and fits one log line.
std::string one_line(const char* message) {
  std::string text = message ? message : "unknown error";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// Reads the connection's latest error, which the next command overwrites. Callers therefore build
// the Error before they send ROLLBACK or drop the connection.
Error pg_error(PGconn* conn, std::string_view doing) {
  return fail("postgresql: " + std::string(doing) + ": " + one_line(PQerrorMessage(conn)));
}

// Runs SQL whose rows, if any, are not needed (a SELECT of a lock counts).
bool command_ok(PGconn* conn, const char* sql) {
  // PQexec takes several statements in one string, stops at the first that fails and returns only
  // the last result, so this single check covers a whole migration script.
  PgResult r(PQexec(conn, sql));
  if (!r) return false;
  auto status = PQresultStatus(r.get());
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// The server finds a statement by its name, so names must be unique within a session. Parameter
// types are left for the server to infer from the SQL, which is why the boolean flags carry an
// explicit cast.
struct Statement {
  const char* name;
  std::string sql;
  int params;
};

// Every best kept is also announced, row and name, on a channel of its own
// ("schema/board/user/value/seq/proven/name", board a level index or
// "endless", proven 1 or 0):
// the board news above says only which board moved, and a process keeping
// every player's place needs the rows below the top too. Sent at commit,
// so a batch rolled back announces nothing.
//
// A batch may be run twice (its connection died, perhaps after the commit):
// the user the first run added, recognised by its token hash, counts as
// added, and a best stored already is simply not better.
const Statement kInsertUser = {
    "insert_user",
    "WITH added AS (INSERT INTO users (name, name_key, token_hash) SELECT $1, $2, $3 "
    "WHERE NOT EXISTS (SELECT 1 FROM reserved_name_keys WHERE name_key = $2) "
    "ON CONFLICT (name_key) DO NOTHING RETURNING id) "
    "SELECT id FROM added UNION ALL "
    "SELECT id FROM users WHERE name_key = $2 AND token_hash = $3 LIMIT 1",
    3};
// A proven best replaces an unproven one whatever the values; between two of the same kind the
// better value wins. With 700 stored unproven, a proven 834 replaces it, and a later unproven 650
// is refused. A refused row returns nothing, so nothing is announced and the caller sees zero
// rows. The sequence still advances then, so seq has gaps and only its order matters. Board 0
// stands for all the level boards, which share one rule.
const Statement kUpsertLevel = {
    "upsert_level",
    "WITH up AS (INSERT INTO level_bests (user_id, level_index, tenths, seq, proven, run) "
    "VALUES ($1, $2, $3, nextval('best_seq'), $4::boolean, $5) "
    "ON CONFLICT (user_id, level_index) DO UPDATE SET tenths = excluded.tenths, "
    "seq = excluded.seq, proven = excluded.proven, run = excluded.run WHERE (excluded.proven AND "
    "NOT level_bests.proven) OR (excluded.proven = level_bests.proven AND " +
        better_sql(0, "excluded.tenths", "level_bests.tenths") +
        ") RETURNING user_id, level_index, tenths, seq, proven) "
        "SELECT up.seq, pg_notify('orbit_records_bests', current_schema() || '/' || up.level_index "
        "|| '/' || up.user_id || '/' || up.tenths || '/' || up.seq || '/' || up.proven::int || '/' "
        "|| u.name) "
        "FROM up JOIN users u ON u.id = up.user_id",
    5};
// Follows the same replacement rule as the level statement, with the score order of the endless
// board. There is no board parameter, so user, value, proven and run are $1 to $4 here but $1, $3,
// $4 and $5 there.
const Statement kUpsertEndless = {
    "upsert_endless",
    "WITH up AS (INSERT INTO endless_bests (user_id, score, seq, proven, run) VALUES ($1, $2, "
    "nextval('best_seq'), $3::boolean, $4) "
    "ON CONFLICT (user_id) DO UPDATE SET score = excluded.score, seq = excluded.seq, "
    "proven = excluded.proven, run = excluded.run WHERE (excluded.proven AND NOT "
    "endless_bests.proven) OR (excluded.proven = endless_bests.proven AND " +
        better_sql(kEndlessBoard, "excluded.score", "endless_bests.score") +
        ") RETURNING user_id, score, seq, proven) "
        "SELECT up.seq, pg_notify('orbit_records_bests', current_schema() || '/endless/' "
        "|| up.user_id || '/' || up.score || '/' || up.seq || '/' || up.proven::int || '/' || "
        "u.name) "
        "FROM up JOIN users u ON u.id = up.user_id",
    4};
// The LEFT JOIN keeps users who have no nonce row; their nonce hash reads as empty. The column
// order matches the users query in load_on().
const Statement kFindUser = {
    "find_user",
    "SELECT id, name, token_hash, coalesce(nonce_hash, ''), name_key FROM users "
    "LEFT JOIN registration_nonces ON registration_nonces.user_id = users.id "
    "WHERE name_key = $1",
    1};
// Equal times are ordered by seq, so whoever reached the time first stays ahead. $3 set to true
// lets unproven rows in beside the proven ones.
const Statement kTopLevel = {
    "top_level",
    "SELECT b.user_id, b.tenths, b.seq, u.name FROM level_bests b JOIN users u ON u.id = b.user_id "
    "WHERE b.level_index = $1 AND (b.proven OR $3::boolean) ORDER BY " +
        best_first_sql(0, "b.tenths") + ", b.seq LIMIT $2",
    3};
// The limit is $1 and the unproven switch $2, one place earlier than in the level statement,
// because no board is passed.
const Statement kTopEndless = {"top_endless",
                               "SELECT b.user_id, b.score, b.seq, u.name FROM endless_bests b "
                               "JOIN users u ON u.id = b.user_id WHERE b.proven OR $2::boolean "
                               "ORDER BY " +
                                   best_first_sql(kEndlessBoard, "b.score") + ", b.seq LIMIT $1",
                               2};
// Unproven bests are left out, so a player whose best was never replayed looks the same as one
// with no best on the board.
const Statement kFindLevelRun = {"find_level_run",
                                 "SELECT b.run FROM level_bests b JOIN users u ON u.id = b.user_id "
                                 "WHERE u.name_key = $1 AND b.level_index = $2 AND b.proven",
                                 2};
const Statement kFindEndlessRun = {
    "find_endless_run",
    "SELECT b.run FROM endless_bests b JOIN users u ON u.id = b.user_id "
    "WHERE u.name_key = $1 AND b.proven",
    1};
// A batch run again after a lost connection may meet its own nonce row.
const Statement kInsertNonce = {"insert_nonce",
                                "INSERT INTO registration_nonces (user_id, nonce_hash) "
                                "VALUES ($1, $2) ON CONFLICT (user_id) DO NOTHING",
                                2};
// The token changes only when the stored nonce hash matches, and the number of updated rows tells
// the caller whether it did. The nonce row stays in place, so a second run of the batch matches
// again and sets the same token.
const Statement kReplaceToken = {
    "replace_token",
    "UPDATE users SET token_hash = $1 WHERE id = $2 AND EXISTS (SELECT 1 FROM "
    "registration_nonces WHERE user_id = $2 AND nonce_hash = $3)",
    3};
// A share lock on the user's row: a token replaced by another server either
// committed before this check or waits for this transaction to end.
const Statement kTokenIs = {"token_is",
                            "SELECT 1 FROM users WHERE id = $1 AND token_hash = $2 FOR SHARE", 2};
// Deleting a row that is already gone succeeds too, so this can run before each checked write and
// again on a retry.
const Statement kRetireNonce = {"retire_nonce",
                                "DELETE FROM registration_nonces WHERE user_id = $1", 1};
// The comparison is strict: an equal score keeps the old row with its earlier seq, and so its
// place among ties. No row comes back in that case, which the caller reports as not applied.
const Statement kUpsertDaily = {
    "upsert_daily",
    "INSERT INTO daily_bests (day, user_id, score, seq, run) VALUES ($1, $2, $3, "
    "nextval('best_seq'), $4) ON CONFLICT (day, user_id) DO UPDATE SET score = excluded.score, "
    "seq = excluded.seq, run = excluded.run WHERE excluded.score > daily_bests.score RETURNING seq",
    4};
const Statement kDailyTop = {
    "daily_top",
    "SELECT d.user_id, d.score, d.seq, u.name FROM daily_bests d JOIN users u ON u.id = "
    "d.user_id WHERE d.day = $1 ORDER BY d.score DESC, d.seq LIMIT $2",
    2};
// No row means the player has no score on that day. The run is fetched along with the score,
// though it is passed on only when asked for.
const Statement kDailyOwn = {"daily_own",
                             "SELECT d.score, d.seq, d.run FROM daily_bests d JOIN users u ON "
                             "u.id = d.user_id WHERE d.day = $1 AND u.name_key = $2",
                             2};
// Counts the day's rows and those ranked before the given score and seq. With rows 90 (seq 5), 80
// (seq 3) and 80 (seq 7), asking for 80 and 7 gives 3 rows and 2 ahead, hence rank 3. The player's
// own row is not counted as ahead.
const Statement kDailyCounts = {
    "daily_counts",
    "SELECT count(*), count(*) FILTER (WHERE score > $2 OR (score = $2 AND seq < $3)) "
    "FROM daily_bests WHERE day = $1",
    3};
// The condition is the one kDailyCounts uses, but the order is turned round so that the nearest
// rival comes first. For 80 (seq 7) behind 80 (seq 3) and 90 (seq 5), the rows come as 80, then
// 90. With the board's usual order, LIMIT would keep the leaders instead.
const Statement kDailyAhead = {
    "daily_ahead",
    "SELECT d.user_id, d.score, d.seq, u.name FROM daily_bests d JOIN users u ON u.id = "
    "d.user_id WHERE d.day = $1 AND (d.score > $2 OR (d.score = $2 AND d.seq < $3)) "
    "ORDER BY d.score, d.seq DESC LIMIT $4",
    4};
// Uses the ordering of kDailyTop, so the run belongs to the player who heads the daily board.
const Statement kDailyFirstRun = {
    "daily_first_run",
    "SELECT run FROM daily_bests WHERE day = $1 ORDER BY score DESC, seq LIMIT 1", 1};
// A statement has to be listed here to be prepared; executing one that is not fails on the server
// with an unknown name.
const Statement* const kStatements[] = {
    &kTokenIs,     &kRetireNonce, &kInsertUser,  &kUpsertLevel,  &kUpsertEndless, &kFindUser,
    &kTopLevel,    &kTopEndless,  &kInsertNonce, &kReplaceToken, &kFindLevelRun,  &kFindEndlessRun,
    &kUpsertDaily, &kDailyTop,    &kDailyOwn,    &kDailyCounts,  &kDailyAhead,    &kDailyFirstRun};

// A NULL field reads as empty text, on which stoll throws, so a column read through this has to be
// a non-null integer. The count queries use coalesce for that reason.
std::int64_t integer(const PGresult* r, int row, int col) {
  return std::stoll(PQgetvalue(r, row, col));
}

// libpq allows a connection to be used by one thread at a time. Pooled connections meet this by
// leaving idle_ while they are leased, and the listener by belonging to the one waiting thread.
class PostgresStore final : public RecordStore {
 public:
  static Result<std::unique_ptr<RecordStore>> open(const std::string& conninfo, int pool_size) {
    auto store = std::unique_ptr<PostgresStore>(new PostgresStore(conninfo));
    for (int i = 0; i < pool_size; ++i) {
      auto conn = store->connect();
      if (!conn) return Error{conn.error()};
      // Migration has to come before prepare(), because the server checks each statement against
      // the tables it names. Once is enough: the later connections see the committed schema.
      if (i == 0) {
        if (auto st = migrate(conn->get()); !st) return Error{st.error()};
      }
      if (auto st = prepare(conn->get()); !st) return Error{st.error()};
      store->idle_.push_back(std::move(*conn));
    }
    store->size_ = pool_size;
    // Listening starts before the first load, so no change falls between.
    if (auto st = store->listen(); !st) return Error{st.error()};
    return std::unique_ptr<RecordStore>(std::move(store));
  }

  Status load(LoadSink& sink) override {
    return with_retry<Done>([&sink](PGconn* conn) { return load_on(conn, sink); });
  }

  // The batch succeeds or fails as a whole: outcomes come back in batch order, one for each write,
  // or a single error stands for all of them.
  Result<std::vector<WriteOutcome>> apply(const std::vector<Write>& batch) override {
    return with_retry<std::vector<WriteOutcome>>(
        [&batch](PGconn* conn) { return apply_on(conn, batch); });
  }

  int writers() const override { return size_; }
  std::uint64_t reconnects() const override { return reconnects_.load(); }
  bool shared() const override { return true; }

  void show_unproven(bool shown) override { show_unproven_ = shown; }

  Result<std::vector<RankedBest>> top(int board, int n) override {
    // The flag is read once and captured, so a second attempt filters the board just as the first
    // did.
    return with_retry<std::vector<RankedBest>>(
        [board, n, all = show_unproven_.load()](PGconn* conn) -> Result<std::vector<RankedBest>> {
          bool endless = board == kEndlessBoard;
          const std::string shown = all ? "true" : "false";
          PgResult r = endless ? run(conn, kTopEndless, std::array{std::to_string(n), shown})
                               : run(conn, kTopLevel,
                                     std::array{std::to_string(board), std::to_string(n), shown});
          if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            return pg_error(conn, "reading a board");
          std::vector<RankedBest> rows;
          for (int i = 0; i < PQntuples(r.get()); ++i)
            rows.push_back(
                {{integer(r.get(), i, 0), board, integer(r.get(), i, 1), integer(r.get(), i, 2)},
                 PQgetvalue(r.get(), i, 3)});
          return rows;
        });
  }

  // Returns at once if announcements are already buffered, otherwise after the socket has data or
  // the timeout ends. An empty result is normal and means no news. A lost listener is an error on
  // this call; the next call opens a new one and asks for a full reload.
  Result<Changes> wait_for_changes(std::chrono::milliseconds timeout) override {
    Changes changes;
    if (!listener_ || PQstatus(listener_.get()) != CONNECTION_OK) {
      if (auto st = listen(); !st) {
        // Without this pause a caller that loops on errors would try to reconnect without rest
        // while the database is down.
        std::this_thread::sleep_for(timeout);
        return Error{st.error()};
      }
      changes.everything = true;  // whatever was announced meanwhile is lost
      return changes;
    }
    PGconn* conn = listener_.get();
    // Moves what the socket holds into libpq's buffer without blocking. It must come before the
    // poll: notices already read by libpq no longer make the socket readable, so polling first
    // could wait past them.
    if (!PQconsumeInput(conn)) return lost_listener();
    if (!take_notices(changes)) {
      pollfd p{PQsocket(conn), POLLIN, 0};
      // A timeout and an interrupted poll both skip the read and give an empty result. One poll is
      // enough, since the caller asks again.
      if (::poll(&p, 1, static_cast<int>(timeout.count())) > 0) {
        if (!PQconsumeInput(conn)) return lost_listener();
        take_notices(changes);
      }
    }
    return changes;
  }

 private:
  // Borrows one pooled connection for a call; a connection found dead is
  // replaced before it is handed out.
  class Lease {
   public:
    // Blocks until a connection is free, so a thread that holds one lease must not wait for
    // another from a pool of one.
    explicit Lease(PostgresStore& store) : store_(store) {
      std::unique_lock lock(store_.mutex_);
      store_.available_.wait(lock, [&] { return !store_.idle_.empty(); });
      conn_ = std::move(store_.idle_.back());
      store_.idle_.pop_back();
      // Reconnecting can take seconds; the lock is released first so that other threads can still
      // take and return healthy connections.
      lock.unlock();
      if (PQstatus(conn_.get()) != CONNECTION_OK) {
        // A reset opens a new server session, in which the settings and prepared statements of the
        // old one are gone, so both are set up again before use.
        PQreset(conn_.get());
        if (PQstatus(conn_.get()) == CONNECTION_OK && after_connect(conn_.get()) &&
            prepare(conn_.get()))
          store_.reconnects_.fetch_add(1);
      }
    }
    // A dead connection goes back as well, which keeps the pool at its full size; the next lease
    // that draws it tries the reset.
    ~Lease() {
      std::lock_guard lock(store_.mutex_);
      store_.idle_.push_back(std::move(conn_));
      store_.available_.notify_one();
    }
    // Null when the reset did not succeed, which with_retry() treats as a failed attempt.
    PGconn* get() const { return PQstatus(conn_.get()) == CONNECTION_OK ? conn_.get() : nullptr; }

   private:
    PostgresStore& store_;
    Conn conn_;
  };

  explicit PostgresStore(std::string conninfo) : conninfo_(std::move(conninfo)) {}

  // Runs `work` on a pooled connection. When the connection turns out dead
  // (the database restarted, or the backend was terminated), it is replaced
  // and `work` runs once more: every batch may safely run twice (see
  // kInsertUser), even if the first run's commit went through.
  template <class T, class Work>
  Result<T> with_retry(Work work) {
    for (int attempt = 0;; ++attempt) {
      // The lease ends with each pass, so the dead connection is back in the pool before the next
      // pass draws one. Connections are taken from the end they are returned to, so without
      // competing threads the second pass gets the same one and resets it.
      Lease lease(*this);
      PGconn* conn = lease.get();
      if (!conn) {
        if (attempt == 0) continue;
        return fail("postgresql: cannot reach the database");
      }
      Result<T> result = work(conn);
      // An error on a live connection, such as a violated constraint, would only repeat itself, so
      // it is returned at once. Only a lost connection on the first attempt leads to another pass.
      if (result || attempt > 0 || PQstatus(conn) == CONNECTION_OK) return result;
    }
  }

  Result<Conn> connect() const {
    // The address may set its own connect_timeout; this is only the default.
    const char* keys[] = {"connect_timeout", "dbname", nullptr};
    // The final argument of 1 below makes libpq expand conninfo as a full connection string. Later
    // entries override earlier ones, so a connect_timeout inside it replaces the 10 seconds given
    // first.
    const char* values[] = {"10", conninfo_.c_str(), nullptr};
    Conn conn(PQconnectdbParams(keys, values, 1));
    // Null comes back only when the object cannot be allocated. Other failures leave an object
    // that carries the message, which pg_error() reads before Conn closes it.
    if (!conn) return fail("postgresql: out of memory connecting");
    if (PQstatus(conn.get()) != CONNECTION_OK) return pg_error(conn.get(), "connecting");
    if (!after_connect(conn.get())) return pg_error(conn.get(), "setting up the session");
    return conn;
  }

  // A reply is sent only after its commit is durable: a database or role
  // that turned synchronous_commit off is overruled for our sessions.
  static bool after_connect(PGconn* conn) {
    // Keep server notices (e.g. "relation already exists") off our stderr.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // Runs for each new session, after a reset as well. Only the value "off" is overruled; other
    // levels chosen by the administrator stay as they are.
    PgResult r(PQexec(conn, "SHOW synchronous_commit"));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
    if (std::string_view(PQgetvalue(r.get(), 0, 0)) == "off")
      return command_ok(conn, "SET synchronous_commit = on");
    return true;
  }

  // The new connection and schema name are stored only after both LISTEN commands succeed, so a
  // failure halfway leaves no listener that hears one channel but not the other. The schema is
  // kept because channels span the whole database, while several schemas may each hold a set of
  // these tables.
  Status listen() {
    auto conn = connect();
    if (!conn) return Error{conn.error()};
    PgResult schema(PQexec(conn->get(), "SELECT current_schema()"));
    if (!schema || PQresultStatus(schema.get()) != PGRES_TUPLES_OK ||
        PQgetisnull(schema.get(), 0, 0) || !command_ok(conn->get(), "LISTEN orbit_records") ||
        !command_ok(conn->get(), "LISTEN orbit_records_bests"))
      return pg_error(conn->get(), "listening for changes");
    schema_ = PQgetvalue(schema.get(), 0, 0);
    listener_ = std::move(*conn);
    return Done{};
  }

  // The message lives in the connection, so it is copied before the reset. The empty listener_ is
  // what makes the next wait reconnect.
  Error lost_listener() {
    Error error = pg_error(listener_.get(), "listening for changes");
    listener_.reset();
    return error;
  }

  // Moves announcements of our schema into `changes`; false if none came.
  bool take_notices(Changes& changes) {
    bool any = false;
    while (PGnotify* n = PQnotifies(listener_.get())) {
      // The view points into the notice, so whatever is kept from it must be copied before
      // PQfreemem below.
      std::string_view payload = n->extra;
      if (std::string_view(n->relname) == kBestsChannel) {
        any |= take_best(payload, changes);
      } else if (std::string_view(n->relname) == kChannel && payload.size() > schema_.size() &&
                 payload.starts_with(schema_) && payload[schema_.size()] == '/') {
        // With schema "game", the payload "game/3" leaves "3", while "game2/3" was turned away by
        // the test for the slash right after the prefix.
        std::string_view what = payload.substr(schema_.size() + 1);
        int board = -1;
        if (what == "endless") {
          board = kEndlessBoard;
        } else if (what != "all") {
          auto [end, ec] = std::from_chars(what.data(), what.data() + what.size(), board);
          if (ec != std::errc{} || end != what.data() + what.size()) board = -1;
        }
        // A board of -1 stands for "all" and for text that is no number; together with numbers out
        // of range it asks for a full reload, so an unexpected payload costs time but loses no
        // change.
        if (board >= 0 && board < kBoardCount)
          changes.boards.set(static_cast<std::size_t>(board));
        else
          changes.everything = true;
        any = true;
      }
      PQfreemem(n);
    }
    return any;
  }

  // One announced best of our schema into `changes`; false if it is not ours.
  // A payload that does not parse asks for a reload rather than being lost.
  bool take_best(std::string_view payload, Changes& changes) const {
    // The slash test keeps a schema whose name merely begins with ours from being taken for it.
    if (payload.size() <= schema_.size() || !payload.starts_with(schema_) ||
        payload[schema_.size()] != '/')
      return false;
    std::string_view rest = payload.substr(schema_.size() + 1);
    // Cuts off the text before the next slash and advances rest past it. With no slash left, rest
    // becomes empty, so a payload that is too short fails in the number or name check that
    // follows.
    auto field = [&rest]() {
      std::size_t slash = rest.find('/');
      std::string_view piece = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
      return piece;
    };
    // The whole piece has to be a number: "12x" and an empty piece are both refused.
    auto number = [](std::string_view text, std::int64_t& out) {
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
      return ec == std::errc{} && end == text.data() + text.size();
    };
    std::string_view board_text = field();
    std::int64_t board = kEndlessBoard, user = 0, value = 0, seq = 0, proven = 0;
    // The operands run left to right, and each field() consumes one piece, so their order is the
    // payload's order. "game/3/42/834/1207/1/anna" gives board 3, user 42, value 834, seq 1207,
    // proven 1 and the rest, "anna", as the name. The word "endless" skips the number check and
    // leaves board at its preset value.
    bool ok = (board_text == "endless" || number(board_text, board)) && board >= 0 &&
              board < kBoardCount && number(field(), user) && number(field(), value) &&
              number(field(), seq) && number(field(), proven) && !rest.empty();
    if (!ok) {
      changes.everything = true;
      return true;
    }
    // An unproven best that is not shown still counts as ours, so the wait may end early with
    // nothing in it.
    if (proven == 0 && !show_unproven_) return true;
    changes.bests.push_back(
        {{user, static_cast<int>(board), value, seq, proven != 0}, std::string(rest)});
    return true;
  }

  // Runs `sql` and hands each row to `row` as it arrives (single-row mode),
  // so no result of millions of rows is ever held whole.
  template <class Row>
  static bool stream(PGconn* conn, const char* sql, Row row) {
    if (!PQsendQuery(conn, sql)) return false;
    PQsetSingleRowMode(conn);  // if refused, the rows come in one result: read alike
    bool ok = true;
    // PQgetResult has to be called until it returns null, even after an error, or the connection
    // refuses its next command. Once ok is false the remaining results are drained without
    // reaching row; rows handed over before the error are not taken back.
    while (PGresult* next = PQgetResult(conn)) {
      PgResult r(next);
      auto status = PQresultStatus(r.get());
      // In single-row mode each row arrives as PGRES_SINGLE_TUPLE and an empty PGRES_TUPLES_OK
      // closes the set, so both count as success.
      if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) ok = false;
      for (int i = 0; ok && i < PQntuples(r.get()); ++i) row(r.get(), i);
    }
    return ok;
  }

  static Status load_on(PGconn* conn, LoadSink& sink) {
    // One snapshot of every table.
    if (!command_ok(conn, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
      return pg_error(conn, "reading");
    // The planner's estimates: a hint for reserving, not worth two scans.
    PgResult counts(PQexec(
        conn,
        "SELECT coalesce((SELECT greatest(reltuples, 0)::bigint FROM pg_class "
        "WHERE oid = 'users'::regclass), 0), coalesce((SELECT greatest(sum(reltuples), 0)::bigint "
        "FROM pg_class WHERE oid IN ('level_bests'::regclass, 'endless_bests'::regclass)), 0)"));
    bool ok = counts && PQresultStatus(counts.get()) == PGRES_TUPLES_OK;
    // The estimate can be -1 for a table never analysed, which greatest() raises to 0 before the
    // cast to an unsigned size.
    if (ok)
      sink.expect(static_cast<std::size_t>(integer(counts.get(), 0, 0)),
                  static_cast<std::size_t>(integer(counts.get(), 0, 1)));
    // Stops at the first query that fails. Users go to the sink before the bests that refer to
    // them by id.
    ok = ok &&
         stream(conn,
                "SELECT id, name, token_hash, coalesce(nonce_hash, ''), name_key FROM users "
                "LEFT JOIN registration_nonces ON registration_nonces.user_id = users.id",
                [&](const PGresult* r, int i) {
                  sink.user({integer(r, i, 0), PQgetvalue(r, i, 1), PQgetvalue(r, i, 2),
                             PQgetvalue(r, i, 3), PQgetvalue(r, i, 4)});
                }) &&
         stream(conn, "SELECT name_key FROM reserved_name_keys",
                [&](const PGresult* r, int i) { sink.reserved_key(PQgetvalue(r, i, 0)); }) &&
         stream(conn, "SELECT user_id, level_index, tenths, seq, proven FROM level_bests",
                [&](const PGresult* r, int i) {
                  // Booleans arrive in text form as "t" or "f", so the first character decides.
                  sink.best({integer(r, i, 0), static_cast<int>(integer(r, i, 1)), integer(r, i, 2),
                             integer(r, i, 3), PQgetvalue(r, i, 4)[0] == 't'});
                }) &&
         stream(conn, "SELECT user_id, score, seq, proven FROM endless_bests",
                [&](const PGresult* r, int i) {
                  sink.best({integer(r, i, 0), kEndlessBoard, integer(r, i, 1), integer(r, i, 2),
                             PQgetvalue(r, i, 3)[0] == 't'});
                });
    if (!ok) {
      // Built before the ROLLBACK, which would replace the connection's error message.
      Error error = pg_error(conn, "reading");
      command_ok(conn, "ROLLBACK");
      return error;
    }
    // The transaction only read, so a failed COMMIT loses nothing and the rows already delivered
    // stand.
    command_ok(conn, "COMMIT");
    return Done{};
  }

  // Writes run in batch order within one transaction, so a later write sees what an earlier one
  // did. A write that merely had no effect, such as a taken name, is an outcome and lets the batch
  // go on; a database error undoes the whole batch.
  static Result<std::vector<WriteOutcome>> apply_on(PGconn* conn, const std::vector<Write>& batch) {
    if (!command_ok(conn, "BEGIN")) return pg_error(conn, "starting a transaction");
    std::vector<WriteOutcome> outcomes;
    outcomes.reserve(batch.size());
    for (const Write& write : batch) {
      // The type held by the variant selects the apply_one() overload; a new kind of write fails
      // to compile here until it has one.
      auto outcome = std::visit([conn](const auto& w) { return apply_one(conn, w); }, write);
      if (!outcome) {
        command_ok(conn, "ROLLBACK");
        return Error{outcome.error()};
      }
      outcomes.push_back(std::move(*outcome));
    }
    // No ROLLBACK is needed on failure, because COMMIT ends the transaction either way. If the
    // connection dies here the result is unknown, which is the case that makes writes repeatable.
    PgResult commit(PQexec(conn, "COMMIT"));
    if (!commit || PQresultStatus(commit.get()) != PGRES_COMMAND_OK)
      return pg_error(conn, "committing");
    return outcomes;
  }

  static Status migrate(PGconn* conn) {
    // The lock comes before the CREATE TABLE, since two servers creating the same table at once
    // can collide even with IF NOT EXISTS. It is held until the transaction ends, so a second
    // server waits, then reads the new version and finds nothing left to do.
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
    // Refused rather than ignored, as a newer server may have changed tables in ways these
    // statements do not know.
    if (version > static_cast<long>(kMigrations.size())) {
      command_ok(conn, "ROLLBACK");
      return fail("postgresql: schema version " + std::to_string(version) +
                  " is newer than this server knows (" + std::to_string(kMigrations.size()) + ")");
    }
    // The stored version is also the index of the next entry: at version 3 the loop starts with
    // kMigrations[3], which leads to version 4. An empty table counts as version 0 and runs them
    // all.
    for (auto v = static_cast<std::size_t>(version); v < kMigrations.size(); ++v) {
      // The version row travels in the same string and transaction as the script, so the recorded
      // version cannot differ from the schema. A failure in a later step undoes the earlier ones
      // too.
      std::string sql = std::string(kMigrations[v]) + "INSERT INTO schema_version VALUES (" +
                        std::to_string(v + 1) + ");";
      Status done =
          command_ok(conn, sql.c_str())
              ? Status(Done{})
              : Status(pg_error(conn, "migrating to schema version " + std::to_string(v + 1)));
      // Runs straight after the script that creates reserved_name_keys, which rekey() fills, and
      // before later migrations.
      if (done && v + 1 == kRekeyMigration) done = rekey(conn);
      if (!done) {
        command_ok(conn, "ROLLBACK");
        return done;
      }
    }
    if (!command_ok(conn, "COMMIT")) return pg_error(conn, "committing migrations");
    return Done{};
  }

  // Every user's name key made again by today's rule, inside the
  // migration's transaction: the new keys go in by COPY (a million users
  // take seconds, not a statement each), after the old ones moved aside to
  // values no key can have, so that no update meets a key not yet moved.
  static Status rekey(PGconn* conn) {
    // name_key is UNIQUE and checked row by row. If user 1 moved from "a" to "b" while user 2
    // still held "b" and was about to move on, a direct update would fail; hence the temporary
    // table and the step through placeholder values.
    PgResult r(PQexec(conn, "SELECT id, name, name_key FROM users"));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
      return pg_error(conn, "reading users to rekey");
    std::vector<NameRow> rows;
    rows.reserve(static_cast<std::size_t>(PQntuples(r.get())));
    for (int i = 0; i < PQntuples(r.get()); ++i)
      rows.push_back(
          {integer(r.get(), i, 0), PQgetvalue(r.get(), i, 1), PQgetvalue(r.get(), i, 2)});
    // Frees the query result before the keys are computed, so the users are not held twice during
    // the longest step.
    r.reset();
    Rekeyed rekeyed = rekey_names(std::move(rows));
    if (!command_ok(conn,
                    "CREATE TEMP TABLE rekeyed (id BIGINT PRIMARY KEY, name_key TEXT NOT NULL) "
                    "ON COMMIT DROP"))
      return pg_error(conn, "rekeying users");
    // From here to PQputCopyEnd the connection accepts only copy data; an ordinary command in
    // between would fail.
    PgResult copy(PQexec(conn, "COPY rekeyed (id, name_key) FROM STDIN"));
    if (!copy || PQresultStatus(copy.get()) != PGRES_COPY_IN)
      return pg_error(conn, "rekeying users");
    std::string chunk;
    // An empty chunk counts as sent, so the last call is right even when nothing is left over. The
    // buffer is emptied on failure too, as the copy is given up then.
    auto flush = [&] {
      bool ok =
          chunk.empty() || PQputCopyData(conn, chunk.data(), static_cast<int>(chunk.size())) == 1;
      chunk.clear();
      return ok;
    };
    bool sent = true;
    for (const NameRow& row : rekeyed.users) {
      chunk += std::to_string(row.id);
      chunk.push_back('\t');
      // A tab inside a key is sent as a backslash and the letter t, and a backslash as two of
      // them, so the server reads back the exact key.
      for (char c : row.key) {
        // COPY's text format: these four would end or escape the field.
        if (c == '\\' || c == '\t' || c == '\n' || c == '\r') chunk.push_back('\\');
        chunk.push_back(c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : c);
      }
      chunk.push_back('\n');
      // The shift binds before the comparison, so a chunk is sent once it passes 65536 bytes. This
      // bounds the buffer whatever the number of users.
      if (chunk.size() > 1 << 16 && !(sent = flush())) break;
    }
    sent = sent && flush();
    // A message instead of null tells the server to fail the COPY, so a partly sent table is never
    // taken for a complete one.
    if (PQputCopyEnd(conn, sent ? nullptr : "rekeying stopped") != 1)
      return pg_error(conn, "rekeying users");
    bool copied = true;
    // The results are read through to null before the next command, and a rejected row shows up
    // only here, not when its data was sent.
    while (PGresult* end = PQgetResult(conn)) {
      copied = copied && PQresultStatus(end) == PGRES_COMMAND_OK;
      PQclear(end);
    }
    // The announcement trigger would run for each of the rows twice; one
    // announcement of everything goes out instead, at commit.
    if (!sent || !copied || !command_ok(conn, "ALTER TABLE users DISABLE TRIGGER users_announce") ||
        !command_ok(conn, "UPDATE users SET name_key = chr(2) || id") ||
        !command_ok(conn,
                    "UPDATE users SET name_key = rekeyed.name_key FROM rekeyed "
                    "WHERE users.id = rekeyed.id") ||
        !command_ok(conn, "ALTER TABLE users ENABLE TRIGGER users_announce") ||
        !command_ok(conn, "SELECT pg_notify('orbit_records', current_schema() || '/all')"))
      return pg_error(conn, "rekeying users");
    // Sent with PQexecParams because the named statements are not prepared until migration is
    // over; the key still travels as a parameter.
    for (const std::string& key : rekeyed.reserved) {
      const char* values[] = {key.c_str()};
      PgResult reserved(PQexecParams(conn, "INSERT INTO reserved_name_keys (name_key) VALUES ($1)",
                                     1, nullptr, values, nullptr, nullptr, 0));
      if (!reserved || PQresultStatus(reserved.get()) != PGRES_COMMAND_OK)
        return pg_error(conn, "reserving a name key");
    }
    return Done{};
  }

  // Prepared statements belong to one session, so this runs for each pooled connection and once
  // more after a reset. The tables must already have their latest form.
  static Status prepare(PGconn* conn) {
    for (const Statement* s : kStatements) {
      PgResult r(PQprepare(conn, s->name, s->sql.c_str(), s->params, nullptr));
      if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        return pg_error(conn, std::string("preparing ") + s->name);
    }
    return Done{};
  }

  // args[0] is $1 and so on, and N has to equal the number of parameters in the SQL. The pointers
  // refer to the caller's strings, which outlive the call; values go as text, so each must end at
  // its first zero byte.
  template <std::size_t N>
  static PgResult run(PGconn* conn, const Statement& s, const std::array<std::string, N>& args) {
    const char* values[N];
    for (std::size_t i = 0; i < N; ++i) values[i] = args[i].c_str();
    return PgResult(PQexecPrepared(conn, s.name, static_cast<int>(N), values, nullptr, nullptr, 0));
  }

  static Result<WriteOutcome> apply_one(PGconn* conn, const NewUser& user) {
    PgResult r = run(conn, kInsertUser, std::array{user.name, user.name_key, user.token_hash});
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return pg_error(conn, "adding a user");
    // No row means the key is taken or reserved. A batch run a second time does get a row, found
    // by its token hash, and goes on to the nonce as the first run did.
    if (PQntuples(r.get()) == 0) return WriteOutcome{};
    const std::int64_t id = integer(r.get(), 0, 0);
    if (!user.nonce_hash.empty()) {
      PgResult n = run(conn, kInsertNonce, std::array{std::to_string(id), user.nonce_hash});
      if (!n || PQresultStatus(n.get()) != PGRES_COMMAND_OK)
        return pg_error(conn, "adding a registration nonce");
    }
    return WriteOutcome{true, id, 0, {}};
  }

  static Result<WriteOutcome> apply_one(PGconn* conn, const NewToken& token) {
    PgResult r = run(conn, kReplaceToken,
                     std::array{token.token_hash, std::to_string(token.user_id), token.nonce_hash});
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
      return pg_error(conn, "replacing a token");
    // An UPDATE that matches nothing is no error in SQL, so the affected row count, "0" or "1", is
    // what shows whether the nonce was right.
    return WriteOutcome{std::string_view(PQcmdTuples(r.get())) != "0", token.user_id, 0, {}};
  }

  static Result<WriteOutcome> apply_one(PGconn* conn, const StoredBest& best) {
    PgResult r = best.board == kEndlessBoard
                     ? run(conn, kUpsertEndless,
                           std::array{std::to_string(best.user_id), std::to_string(best.value),
                                      std::string(best.proven ? "true" : "false"), best.run})
                     : run(conn, kUpsertLevel,
                           std::array{std::to_string(best.user_id), std::to_string(best.board),
                                      std::to_string(best.value),
                                      std::string(best.proven ? "true" : "false"), best.run});
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return pg_error(conn, "saving a best");
    // The stored best was kept. That is an ordinary outcome with applied false, not an error that
    // would undo the batch.
    if (PQntuples(r.get()) == 0) return WriteOutcome{false, best.user_id, 0, {}};
    // Column 0 is the new seq; column 1 is the empty result of pg_notify and is ignored.
    return WriteOutcome{true, best.user_id, integer(r.get(), 0, 0), {}};
  }

  static Result<WriteOutcome> apply_one(PGconn* conn, const CheckedBest& checked) {
    const std::string user = std::to_string(checked.best.user_id);
    PgResult t = run(conn, kTokenIs, std::array{user, checked.token_hash});
    if (!t || PQresultStatus(t.get()) != PGRES_TUPLES_OK) return pg_error(conn, "checking a token");
    // The trailing true sets a wrong token apart from a best that was simply not better; both have
    // applied false.
    if (PQntuples(t.get()) == 0) return WriteOutcome{false, checked.best.user_id, 0, {}, true};
    // Using the token shows that its owner received it, so the nonce that could replace it is no
    // longer needed. It goes even when the best that follows turns out not to be better.
    PgResult n = run(conn, kRetireNonce, std::array{user});
    if (!n || PQresultStatus(n.get()) != PGRES_COMMAND_OK)
      return pg_error(conn, "retiring a registration nonce");
    return apply_one(conn, checked.best);
  }

  static Result<WriteOutcome> apply_one(PGconn* conn, const FindUser& find) {
    PgResult r = run(conn, kFindUser, std::array{find.name_key});
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return pg_error(conn, "finding a user");
    if (PQntuples(r.get()) == 0) return WriteOutcome{};
    std::int64_t id = integer(r.get(), 0, 0);
    return WriteOutcome{true,
                        id,
                        0,
                        {id, PQgetvalue(r.get(), 0, 1), PQgetvalue(r.get(), 0, 2),
                         PQgetvalue(r.get(), 0, 3), PQgetvalue(r.get(), 0, 4)}};
  }

  static Result<WriteOutcome> apply_one(PGconn* conn, const FindRun& find) {
    const bool endless = find.board == kEndlessBoard;
    PgResult r =
        endless ? run(conn, kFindEndlessRun, std::array{find.name_key})
                : run(conn, kFindLevelRun, std::array{find.name_key, std::to_string(find.board)});
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return pg_error(conn, "finding a run");
    WriteOutcome found;
    // A missing run gives the default outcome, with applied false, and no error.
    if (PQntuples(r.get()) == 0) return found;
    found.applied = true;
    found.run = PQgetvalue(r.get(), 0, 0);
    return found;
  }

  static Result<WriteOutcome> apply_one(PGconn* conn, const DailyBest& best) {
    const std::string user = std::to_string(best.user_id);
    // The share lock taken here lasts to the end of the batch, so the token cannot be replaced
    // between this check and the saved score.
    PgResult t = run(conn, kTokenIs, std::array{user, best.token_hash});
    if (!t || PQresultStatus(t.get()) != PGRES_TUPLES_OK) return pg_error(conn, "checking a token");
    if (PQntuples(t.get()) == 0) return WriteOutcome{false, best.user_id, 0, {}, true};
    PgResult n = run(conn, kRetireNonce, std::array{user});
    if (!n || PQresultStatus(n.get()) != PGRES_COMMAND_OK)
      return pg_error(conn, "retiring a registration nonce");
    PgResult r =
        run(conn, kUpsertDaily,
            std::array{std::to_string(best.day), user, std::to_string(best.score), best.run});
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
      return pg_error(conn, "saving a daily best");
    if (PQntuples(r.get()) == 0) return WriteOutcome{false, best.user_id, 0, {}};
    return WriteOutcome{true, best.user_id, integer(r.get(), 0, 0), {}};
  }

  // The day's top rows are read in each case. Without a name key the run of the day's first player
  // is added if wanted; with one, the player's own run, rank and nearest rivals are. A day or
  // player without scores is still applied, with the rest left empty.
  static Result<WriteOutcome> apply_one(PGconn* conn, const FindDaily& find) {
    WriteOutcome found;
    found.applied = true;
    const std::string day = std::to_string(find.day);
    // Takes the result by value, so it is cleared when the lambda returns. Daily scores follow the
    // endless rule, hence the fixed board.
    auto rows = [&](PgResult r, std::vector<RankedBest>& into) {
      if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
      for (int i = 0; i < PQntuples(r.get()); ++i)
        into.push_back({{integer(r.get(), i, 0), kEndlessBoard, integer(r.get(), i, 1),
                         integer(r.get(), i, 2)},
                        PQgetvalue(r.get(), i, 3)});
      return true;
    };
    if (!rows(run(conn, kDailyTop, std::array{day, std::to_string(find.top)}), found.rows))
      return pg_error(conn, "reading a daily board");
    if (find.name_key.empty()) {
      if (!find.run) return found;
      PgResult r = run(conn, kDailyFirstRun, std::array{day});
      if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        return pg_error(conn, "reading a daily run");
      if (PQntuples(r.get()) > 0) found.run = PQgetvalue(r.get(), 0, 0);
      return found;
    }
    PgResult own = run(conn, kDailyOwn, std::array{day, find.name_key});
    if (!own || PQresultStatus(own.get()) != PGRES_TUPLES_OK)
      return pg_error(conn, "reading a daily best");
    // The player has no score that day: the top rows go back without a place.
    if (PQntuples(own.get()) == 0) return found;
    // Kept as text because both values go straight back to the server as parameters of the next
    // two queries.
    const std::string score = PQgetvalue(own.get(), 0, 0), seq = PQgetvalue(own.get(), 0, 1);
    if (find.run) found.run = PQgetvalue(own.get(), 0, 2);
    PgResult counts = run(conn, kDailyCounts, std::array{day, score, seq});
    if (!counts || PQresultStatus(counts.get()) != PGRES_TUPLES_OK)
      return pg_error(conn, "ranking a daily best");
    Place place;
    place.value = std::stoll(score);
    place.count = static_cast<std::size_t>(integer(counts.get(), 0, 0));
    // The count covers only rows ahead, so the leader has 0 and gets rank 1.
    place.rank = static_cast<std::size_t>(integer(counts.get(), 0, 1)) + 1;
    std::vector<RankedBest> ahead;
    if (!rows(run(conn, kDailyAhead, std::array{day, score, seq, std::to_string(kPlacesAhead)}),
              ahead))
      return pg_error(conn, "reading the runs ahead");
    // The rows come nearest first, so ranks count down: for a player at rank 5, ahead[0] is given
    // 4 and ahead[1] is given 3.
    for (std::size_t i = 0; i < ahead.size(); ++i)
      place.ahead.push_back({ahead[i].name, ahead[i].best.value, place.rank - 1 - i});
    found.place = std::move(place);
    return found;
  }

  static Result<WriteOutcome> apply_one(PGconn* conn, const Probe&) {
    // Reads a table of our own rather than a constant, so the probe also fails when the schema
    // cannot be read.
    if (!command_ok(conn, "SELECT count(*) FROM schema_version"))
      return pg_error(conn, "answering a probe");
    return WriteOutcome{true, 0, 0, {}};
  }

  std::string conninfo_;
  int size_ = 0;
  // Guards idle_, and is not held while a query runs.
  std::mutex mutex_;
  std::condition_variable available_;
  // Holds only the connections nobody has leased; the full number is in size_.
  std::vector<Conn> idle_;
  std::atomic<std::uint64_t> reconnects_{0};
  // Used by the one thread that waits for changes.
  Conn listener_;
  // Set by listen() and compared with the start of each payload, so it changes only together with
  // the listener.
  std::string schema_;
  // Atomic because it can be set while other threads read boards or take announcements.
  std::atomic<bool> show_unproven_{false};
};

}  // namespace

Result<std::unique_ptr<RecordStore>> open_postgres_store(const std::string& conninfo,
                                                         int pool_size) {
  return PostgresStore::open(conninfo, pool_size);
}

}  // namespace records
