// SQLite implementation of RecordStore; see store_sqlite.h. Statements are
// prepared once and owned by RAII wrappers, reset after every use, so no path
// (error or not) leaves one half-run or unfinalised.
#include "store_sqlite.h"

#include <sqlite3.h>

#include <array>
#include <mutex>
#include <string_view>
#include <utility>

#include "rules.h"
#include "store_sqlite_vfs.h"

namespace records {
namespace {

// Schema history. Entry i moves the schema from version i to i + 1; entries
// are never edited once released, only appended.
constexpr std::array<std::string_view, 5> kMigrations = {
    R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL UNIQUE,
  token_hash TEXT NOT NULL
);
CREATE TABLE level_bests (
  user_id INTEGER NOT NULL REFERENCES users(id),
  level_index INTEGER NOT NULL CHECK (level_index BETWEEN 0 AND 14),
  tenths INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  PRIMARY KEY (user_id, level_index)
);
CREATE TABLE endless_bests (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  score INTEGER NOT NULL,
  seq INTEGER NOT NULL
);
)sql",
    // Registration nonces (hashed), so that a retry of a registration whose
    // reply was lost gets a fresh token instead of "taken".
    R"sql(
CREATE TABLE registration_nonces (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  nonce_hash TEXT NOT NULL
);
)sql",
    // Proven bests: replayed from the run that came with them. Every row
    // kept before is unproven.
    R"sql(
ALTER TABLE level_bests ADD COLUMN proven INTEGER NOT NULL DEFAULT 0;
ALTER TABLE endless_bests ADD COLUMN proven INTEGER NOT NULL DEFAULT 0;
ALTER TABLE level_bests ADD COLUMN run TEXT NOT NULL DEFAULT '';
ALTER TABLE endless_bests ADD COLUMN run TEXT NOT NULL DEFAULT '';
)sql",
    // Name keys that make look-alike names one player (rules.h): every
    // user's key is made again by rekey() in the same transaction, and the
    // keys two old names now share are reserved.
    R"sql(
CREATE TABLE reserved_name_keys (name_key TEXT PRIMARY KEY);
)sql",
    // Daily boards: each player's best proven score of a UTC day.
    R"sql(
CREATE TABLE daily_bests (
  day INTEGER NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  score INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  run TEXT NOT NULL,
  PRIMARY KEY (day, user_id)
);
CREATE INDEX daily_bests_rank ON daily_bests (day, score DESC, seq);
)sql",
};

// The migration after which users' keys are made again.
constexpr std::size_t kRekeyMigration = 4;

// sqlite3_close_v2 accepts null and, if a statement is still unfinalised, puts the real close off
// until that statement goes, so a failed open can go through the same closer.
struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// A prepared statement, finalised with its owner. Each run resets it and
// clears its bindings on the way out, whatever the outcome.
class Statement {
 public:
  Statement() = default;
  // The source is left null, and finalising null does nothing, so the moved-from object can be
  // destroyed as usual.
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  // Swapping hands the old statement to the source, whose destructor finalises it. In
  // prepare_all() the empty member goes out this way and the fresh statement comes in.
  Statement& operator=(Statement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    return *this;
  }
  ~Statement() { sqlite3_finalize(stmt_); }

  // The text goes in with its byte length, so it need not end in a zero. `where` merely starts the
  // error message. SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept for a
  // long time.
  static Result<Statement> prepare(sqlite3* db, std::string_view sql, std::string_view where) {
    Statement s;
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &s.stmt_, nullptr) != SQLITE_OK)
      return fail(std::string(where) + ": " + sqlite3_errmsg(db));
    return s;
  }

  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// One execution of a borrowed Statement, which must outlive it. Two Runs on the same statement
// must not overlap, as the first to end would reset the other; hence the inner braces in the
// methods below, which end a Run as soon as its rows are read.
class Run {
 public:
  explicit Run(const Statement& s) : stmt_(s.get()) {}
  ~Run() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // Parameter indexes start at 1 (?1 in the SQL), while the column numbers of integer() and text()
  // start at 0.
  Run& bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the text must stay alive
  // and unchanged until this Run ends. The destructor clears the bindings, so no pointer is left
  // behind in the statement.
  Run& bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return *this;
  }
  int step() { return sqlite3_step(stmt_); }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  // The text is fetched before its byte count, because that first call may convert the value and
  // the count must describe the converted form. The bytes are copied since SQLite's pointer dies
  // with the next step or reset. NULL reads as an empty string.
  std::string text(int column) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, sqlite3_column_bytes(stmt_, column)) : std::string();
  }

 private:
  sqlite3_stmt* stmt_;
};

// A store on one connection, which load() and apply() use in turn under mutex_. open() makes the
// file system layer, the connection and the prepared statements before anybody gets the object;
// after that, apply() sends each Write of a batch to the apply_one() overload for its type, inside
// one transaction.
class SqliteStore final : public RecordStore {
 public:
  static Result<std::unique_ptr<RecordStore>> open(const std::string& path) {
    auto vfs = std::make_unique<SyncCountingVfs>();
    if (!vfs->ok()) return fail("sqlite:" + path + ": no file system layer to open it with");
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             vfs->name());
    // The handle is owned before rc is looked at, because a failed open normally still returns one
    // that must be closed and that holds the error text. It is null when SQLite could not allocate
    // it, and then the message comes from the code alone.
    Db db(raw);
    if (rc != SQLITE_OK)
      return fail("sqlite:" + path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    // The constructor is private, so make_unique cannot reach it. If setup() fails, the store is
    // dropped here and takes the connection and its layer along.
    auto store = std::unique_ptr<SqliteStore>(new SqliteStore(path, std::move(vfs), std::move(db)));
    if (auto st = store->setup(); !st) return Error{st.error()};
    return std::unique_ptr<RecordStore>(std::move(store));
  }

  Status load(LoadSink& sink) override {
    // One read transaction gives the counts, users and bests from a single snapshot, even if
    // another process writes meanwhile. On an error the sink may already have received part of the
    // rows.
    std::lock_guard lock(mutex_);
    if (!exec("BEGIN")) return failure("reading");
    Status read = read_all(sink);
    exec(read ? "COMMIT" : "ROLLBACK");
    return read;
  }

  Result<std::vector<WriteOutcome>> apply(const std::vector<Write>& batch) override {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here,
    // under the busy timeout. A plain BEGIN would take it at the first write, where SQLite can
    // refuse at once if the snapshot has gone stale.
    if (!exec("BEGIN IMMEDIATE")) return failure("starting a transaction");
    std::vector<WriteOutcome> outcomes;
    outcomes.reserve(batch.size());
    for (const Write& write : batch) {
      auto outcome = std::visit([this](const auto& w) { return apply_one(w); }, write);
      // An error undoes the whole batch, including writes that had succeeded. A write that was
      // merely turned down, such as a taken name or a lower score, is an outcome with applied
      // false and does not stop the rest. Outcomes keep the order of the batch.
      if (!outcome) {
        exec("ROLLBACK");
        return Error{outcome.error()};
      }
      outcomes.push_back(*outcome);
    }
    if (!exec("COMMIT")) {
      // The message is built before the rollback, which would replace SQLite's last error. The
      // rollback is needed because a failed COMMIT can leave the transaction open, and the next
      // BEGIN would then fail.
      Error error = failure("committing");
      exec("ROLLBACK");
      return error;
    }
    return outcomes;
  }

  // There is one connection behind one mutex, so further writer threads would just queue.
  int writers() const override { return 1; }
  std::optional<std::uint64_t> syncs() const override { return vfs_->syncs(); }

 private:
  SqliteStore(std::string path, std::unique_ptr<SyncCountingVfs> vfs, Db db)
      : path_(std::move(path)), vfs_(std::move(vfs)), db_(std::move(db)) {}

  // Everything, in one read transaction of load().
  Status read_all(LoadSink& sink) {
    {
      // The sink hears the totals before the rows: first users, then level and endless bests added
      // together. Daily rows are not in the second number.
      Run run(count_rows_);
      if (run.step() != SQLITE_ROW) return failure("counting rows");
      sink.expect(static_cast<std::size_t>(run.integer(0)),
                  static_cast<std::size_t>(run.integer(1)));
    }
    {
      Run run(select_users_);
      int rc;
      while ((rc = run.step()) == SQLITE_ROW)
        sink.user({run.integer(0), run.text(1), run.text(2), run.text(3), run.text(4)});
      if (rc != SQLITE_DONE) return failure("reading users");
    }
    {
      Run run(select_reserved_);
      int rc;
      while ((rc = run.step()) == SQLITE_ROW) sink.reserved_key(run.text(0));
      if (rc != SQLITE_DONE) return failure("reading reserved name keys");
    }
    {
      // The run texts are left out here; apply_one(FindRun) fetches a single one when asked. The
      // same holds for the endless bests below.
      Run run(select_level_bests_);
      int rc;
      while ((rc = run.step()) == SQLITE_ROW)
        sink.best({run.integer(0), static_cast<int>(run.integer(1)), run.integer(2), run.integer(3),
                   run.integer(4) != 0});
      if (rc != SQLITE_DONE) return failure("reading level bests");
    }
    {
      Run run(select_endless_bests_);
      int rc;
      // The endless table has no board column, so kEndlessBoard is filled in and the value moves
      // one column to the left compared with the level query.
      while ((rc = run.step()) == SQLITE_ROW)
        sink.best(
            {run.integer(0), kEndlessBoard, run.integer(1), run.integer(2), run.integer(3) != 0});
      if (rc != SQLITE_DONE) return failure("reading endless bests");
    }
    {
      // Of the daily boards just the highest seq is loaded, 0 when there are none; their rows are
      // read on demand by apply_one(FindDaily). The aggregate yields a row even for an empty
      // table, so anything else is an error.
      Run run(daily_last_seq_);
      if (run.step() != SQLITE_ROW) return failure("reading the daily boards");
      sink.daily_seq(run.integer(0));
    }
    return Done{};
  }

  // Reads the connection's latest error, so it must be called before another SQLite call on it. In
  // a return statement it runs before the Run's destructor resets the statement, which keeps the
  // message right.
  Error failure(std::string_view doing) const {
    return fail("sqlite:" + path_ + ": " + std::string(doing) + ": " + sqlite3_errmsg(db_.get()));
  }

  // Runs several statements separated by semicolons and stops at the first that fails; migrate()
  // relies on both.
  bool exec(const char* sql) {
    return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  Status setup() {
    sqlite3_extended_result_codes(db_.get(), 1);
    // Wait up to five seconds for a lock held by another connection before reporting busy.
    sqlite3_busy_timeout(db_.get(), 5000);
    // journal_mode answers with a row; anything but "wal" means the file
    // cannot be used as we need (or is not a database at all).
    {
      auto st = Statement::prepare(db_.get(), "PRAGMA journal_mode=WAL", "sqlite:" + path_);
      if (!st) return Error{st.error()};
      Run run(*st);
      if (run.step() != SQLITE_ROW) return failure("opening");
      if (run.text(0) != "wal") return fail("sqlite:" + path_ + ": cannot switch to WAL journal");
    }
    if (!exec("PRAGMA synchronous=FULL") || !exec("PRAGMA foreign_keys=ON"))
      return failure("setting pragmas");
    if (auto st = migrate(); !st) return st;
    return prepare_all();
  }

  // Brings the schema up one version per transaction, so a failure leaves the last finished
  // version and the next open goes on from there. A database at version 3 runs entry 3, records 4
  // and rekeys, then runs entry 4 and records 5. A new file starts at 0 and runs them all.
  Status migrate() {
    if (!exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"))
      return failure("creating schema_version");
    std::int64_t version = 0;
    {
      auto st = Statement::prepare(
          db_.get(), "SELECT coalesce(max(version), 0) FROM schema_version", "sqlite:" + path_);
      if (!st) return Error{st.error()};
      Run run(*st);
      if (run.step() != SQLITE_ROW) return failure("reading schema version");
      version = run.integer(0);
    }
    // A later schema is refused before anything in it is changed, since these statements may not
    // fit it.
    if (version > static_cast<std::int64_t>(kMigrations.size()))
      return fail("sqlite:" + path_ + ": schema version " + std::to_string(version) +
                  " is newer than this server knows (" + std::to_string(kMigrations.size()) + ")");
    for (auto v = static_cast<std::size_t>(version); v < kMigrations.size(); ++v) {
      std::string sql = "BEGIN IMMEDIATE;" + std::string(kMigrations[v]) +
                        "INSERT INTO schema_version VALUES (" + std::to_string(v + 1) + ");";
      Status done = exec(sql.c_str()) ? Status(Done{}) : Status(failure("migrating"));
      // The reserved_name_keys table that rekey() fills was created just above in this still open
      // transaction, so table, new keys and version number are committed together or not at all.
      if (done && v + 1 == kRekeyMigration) done = rekey();
      if (!done || !exec("COMMIT")) {
        // As in apply(), the message is taken before ROLLBACK can replace it.
        Error error = fail((done ? failure("committing").message : done.error()) +
                           " (schema version " + std::to_string(v + 1) + ")");
        exec("ROLLBACK");
        return error;
      }
    }
    return Done{};
  }

  // Every user's name key made again by today's rule, inside the
  // migration's transaction. The keys first move aside to values no key
  // can have, so that no update meets a key not yet moved.
  Status rekey() {
    std::vector<NameRow> rows;
    {
      // The users are read to the end and the statement finalised before any update, so the scan
      // never runs over rows that are being changed.
      auto st = Statement::prepare(db_.get(), "SELECT id, name, name_key FROM users", "rekey");
      if (!st) return Error{st.error()};
      Run run(*st);
      int rc;
      while ((rc = run.step()) == SQLITE_ROW)
        rows.push_back({run.integer(0), run.text(1), run.text(2)});
      if (rc != SQLITE_DONE) return failure("reading users to rekey");
    }
    Rekeyed rekeyed = rekey_names(std::move(rows));
    // User 7 gets the control character 2 followed by "7". Ids are unique, so these keys are too.
    // Without this step, giving user 7 a key that user 9 still holds would break the UNIQUE rule,
    // although user 9 is about to get another.
    if (!exec("UPDATE users SET name_key = char(2) || id")) return failure("rekeying users");
    auto update =
        Statement::prepare(db_.get(), "UPDATE users SET name_key = ?1 WHERE id = ?2", "rekey");
    auto reserve = Statement::prepare(
        db_.get(), "INSERT INTO reserved_name_keys (name_key) VALUES (?1)", "rekey");
    if (!update) return Error{update.error()};
    if (!reserve) return Error{reserve.error()};
    for (const NameRow& row : rekeyed.users) {
      // The Run lives for one turn of the loop, so the statement is reset before the next row is
      // bound.
      Run run(*update);
      run.bind(1, row.key).bind(2, row.id);
      if (run.step() != SQLITE_DONE) return failure("rekeying a user");
    }
    for (const std::string& key : rekeyed.reserved) {
      Run run(*reserve);
      run.bind(1, key);
      if (run.step() != SQLITE_DONE) return failure("reserving a name key");
    }
    return Done{};
  }

  Status prepare_all() {
    struct Item {
      Statement* target;
      std::string sql;
    };
    // insert_user_ returns no row both for a taken key and for a reserved one. The best upserts
    // put proof before value: a proven best replaces an unproven one whatever their values, an
    // unproven one never replaces a proven one, and with equal proof better_sql() decides for the
    // board; board 0 there stands for all level boards. The daily upsert wants a strictly higher
    // score, so an equal one keeps the earlier seq and run.
    const Item items[] = {
        {&insert_user_,
         "INSERT INTO users (name, name_key, token_hash) SELECT ?1, ?2, ?3 WHERE NOT EXISTS "
         "(SELECT 1 FROM reserved_name_keys WHERE name_key = ?2) "
         "ON CONFLICT (name_key) DO NOTHING RETURNING id"},
        {&upsert_level_,
         "INSERT INTO level_bests (user_id, level_index, tenths, seq, proven, run) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
         "ON CONFLICT (user_id, level_index) DO UPDATE SET tenths = excluded.tenths, "
         "seq = excluded.seq, proven = excluded.proven, run = excluded.run WHERE excluded.proven > "
         "level_bests.proven OR (excluded.proven = level_bests.proven AND " +
             better_sql(0, "excluded.tenths", "level_bests.tenths") + ")"},
        {&upsert_endless_,
         "INSERT INTO endless_bests (user_id, score, seq, proven, run) "
         "VALUES (?1, ?2, ?3, ?4, ?5) "
         "ON CONFLICT (user_id) DO UPDATE SET score = excluded.score, seq = excluded.seq, "
         "proven = excluded.proven, run = excluded.run WHERE excluded.proven > "
         "endless_bests.proven OR (excluded.proven = endless_bests.proven AND " +
             better_sql(kEndlessBoard, "excluded.score", "endless_bests.score") + ")"},
        {&select_users_,
         "SELECT id, name, token_hash, coalesce(nonce_hash, ''), name_key FROM users "
         "LEFT JOIN registration_nonces ON registration_nonces.user_id = users.id"},
        {&select_reserved_, "SELECT name_key FROM reserved_name_keys"},
        {&count_rows_,
         "SELECT (SELECT count(*) FROM users), (SELECT count(*) FROM level_bests) + "
         "(SELECT count(*) FROM endless_bests)"},
        {&find_user_,
         "SELECT id, name, token_hash, coalesce(nonce_hash, ''), name_key FROM users "
         "LEFT JOIN registration_nonces ON registration_nonces.user_id = users.id "
         "WHERE name_key = ?1"},
        {&probe_, "SELECT count(*) FROM schema_version"},
        {&find_level_run_,
         "SELECT b.run FROM level_bests b JOIN users u ON u.id = b.user_id "
         "WHERE u.name_key = ?1 AND b.level_index = ?2 AND b.proven = 1"},
        {&find_endless_run_,
         "SELECT b.run FROM endless_bests b JOIN users u ON u.id = b.user_id "
         "WHERE u.name_key = ?1 AND b.proven = 1"},
        {&insert_nonce_, "INSERT INTO registration_nonces (user_id, nonce_hash) VALUES (?1, ?2)"},
        {&replace_token_,
         "UPDATE users SET token_hash = ?1 WHERE id = ?2 AND EXISTS (SELECT 1 FROM "
         "registration_nonces WHERE user_id = ?2 AND nonce_hash = ?3)"},
        {&token_is_, "SELECT 1 FROM users WHERE id = ?1 AND token_hash = ?2"},
        {&retire_nonce_, "DELETE FROM registration_nonces WHERE user_id = ?1"},
        {&select_level_bests_, "SELECT user_id, level_index, tenths, seq, proven FROM level_bests"},
        {&select_endless_bests_, "SELECT user_id, score, seq, proven FROM endless_bests"},
        {&upsert_daily_,
         "INSERT INTO daily_bests (day, user_id, score, seq, run) VALUES (?1, ?2, ?3, ?4, ?5) "
         "ON CONFLICT (day, user_id) DO UPDATE SET score = excluded.score, seq = excluded.seq, "
         "run = excluded.run WHERE excluded.score > daily_bests.score"},
        {&daily_top_,
         "SELECT d.user_id, d.score, d.seq, u.name FROM daily_bests d JOIN users u ON u.id = "
         "d.user_id WHERE d.day = ?1 ORDER BY d.score DESC, d.seq LIMIT ?2"},
        {&daily_own_,
         "SELECT d.score, d.seq, d.run FROM daily_bests d JOIN users u ON u.id = d.user_id "
         "WHERE d.day = ?1 AND u.name_key = ?2"},
        {&daily_counts_,
         "SELECT count(*), coalesce(sum(score > ?2 OR (score = ?2 AND seq < ?3)), 0) "
         "FROM daily_bests WHERE day = ?1"},
        {&daily_ahead_,
         "SELECT d.user_id, d.score, d.seq, u.name FROM daily_bests d JOIN users u ON u.id = "
         "d.user_id WHERE d.day = ?1 AND (d.score > ?2 OR (d.score = ?2 AND d.seq < ?3)) "
         "ORDER BY d.score, d.seq DESC LIMIT ?4"},
        {&daily_last_seq_, "SELECT coalesce(max(seq), 0) FROM daily_bests"},
        {&daily_first_run_,
         "SELECT run FROM daily_bests WHERE day = ?1 ORDER BY score DESC, seq LIMIT 1"},
    };
    // The first statement that fails to prepare ends the setup, and open() then drops the store
    // with those already made.
    for (const Item& item : items) {
      auto st = Statement::prepare(db_.get(), item.sql, "sqlite:" + path_);
      if (!st) return Error{st.error()};
      *item.target = std::move(*st);
    }
    return Done{};
  }

  Result<WriteOutcome> apply_one(const NewUser& user) {
    Run run(insert_user_);
    run.bind(1, user.name).bind(2, user.name_key).bind(3, user.token_hash);
    int rc = run.step();
    // Finishing without a row means that the name key is taken or reserved. That is a normal
    // answer, not an error, so the batch goes on.
    if (rc == SQLITE_DONE) return WriteOutcome{};
    if (rc != SQLITE_ROW) return failure("adding a user");
    const std::int64_t id = run.integer(0);
    // Without a nonce no row is stored, and a later NewToken for this user will match nothing. If
    // storing the nonce fails, apply() rolls the new user back as well.
    if (!user.nonce_hash.empty()) {
      Run nonce(insert_nonce_);
      nonce.bind(1, id).bind(2, user.nonce_hash);
      if (nonce.step() != SQLITE_DONE) return failure("adding a registration nonce");
    }
    return WriteOutcome{true, id, 0, {}};
  }

  Result<WriteOutcome> apply_one(const NewToken& token) {
    Run run(replace_token_);
    run.bind(1, token.token_hash).bind(2, token.user_id).bind(3, token.nonce_hash);
    if (run.step() != SQLITE_DONE) return failure("replacing a token");
    // The update touches a row just when the user still has a nonce with this hash. A wrong or
    // already retired nonce changes 0 rows and gives applied false.
    return WriteOutcome{sqlite3_changes(db_.get()) > 0, token.user_id, 0, {}};
  }

  Result<WriteOutcome> apply_one(const StoredBest& best) {
    // The two tables number their parameters differently: a level row has its board at ?2, which
    // moves the value and all that follow up by one. A level outside 0 to 14 breaks the table's
    // CHECK and so fails the whole batch.
    bool endless = best.board == kEndlessBoard;
    Run run(endless ? upsert_endless_ : upsert_level_);
    run.bind(1, best.user_id);
    const std::int64_t proven = best.proven ? 1 : 0;
    if (endless) {
      run.bind(2, best.value).bind(3, best.seq).bind(4, proven).bind(5, best.run);
    } else {
      run.bind(2, static_cast<std::int64_t>(best.board))
          .bind(3, best.value)
          .bind(4, best.seq)
          .bind(5, proven)
          .bind(6, best.run);
    }
    if (run.step() != SQLITE_DONE) return failure("saving a best");
    // When the upsert's WHERE keeps the old row, the change count is 0, so applied tells whether
    // this best was really stored.
    return WriteOutcome{sqlite3_changes(db_.get()) > 0, best.user_id, best.seq, {}};
  }

  Result<WriteOutcome> apply_one(const CheckedBest& checked) {
    {
      // The token is compared inside the same transaction as the write, so it cannot be replaced
      // in between. A mismatch sets the outcome's last field and writes nothing, while the rest of
      // the batch goes on.
      Run run(token_is_);
      run.bind(1, checked.best.user_id).bind(2, checked.token_hash);
      int rc = run.step();
      if (rc == SQLITE_DONE) return WriteOutcome{false, checked.best.user_id, 0, {}, true};
      if (rc != SQLITE_ROW) return failure("checking a token");
    }
    {
      // Once the token has been used, the nonce is dropped, so a repeated registration can no
      // longer swap the token for another. Deleting when there is none is no error.
      Run run(retire_nonce_);
      run.bind(1, checked.best.user_id);
      if (run.step() != SQLITE_DONE) return failure("retiring a registration nonce");
    }
    return apply_one(checked.best);
  }

  // Lookups are Writes too, so they see what earlier entries of the same batch have changed.
  Result<WriteOutcome> apply_one(const FindUser& find) {
    Run run(find_user_);
    run.bind(1, find.name_key);
    int rc = run.step();
    if (rc == SQLITE_ROW)
      return WriteOutcome{true,
                          run.integer(0),
                          0,
                          {run.integer(0), run.text(1), run.text(2), run.text(3), run.text(4)}};
    if (rc == SQLITE_DONE) return WriteOutcome{};
    return failure("looking up a user");
  }

  // The SQL asks for proven = 1, so an unproven best gives the same default outcome as no best at
  // all.
  Result<WriteOutcome> apply_one(const FindRun& find) {
    const bool endless = find.board == kEndlessBoard;
    Run run(endless ? find_endless_run_ : find_level_run_);
    run.bind(1, find.name_key);
    if (!endless) run.bind(2, static_cast<std::int64_t>(find.board));
    const int rc = run.step();
    if (rc == SQLITE_DONE) return WriteOutcome{};
    if (rc != SQLITE_ROW) return failure("looking up a run");
    WriteOutcome found;
    found.applied = true;
    found.run = run.text(0);
    return found;
  }

  Result<WriteOutcome> apply_one(const DailyBest& best) {
    {
      // The same token check and nonce retirement as for a CheckedBest, again before anything is
      // stored.
      Run run(token_is_);
      run.bind(1, best.user_id).bind(2, best.token_hash);
      int rc = run.step();
      if (rc == SQLITE_DONE) return WriteOutcome{false, best.user_id, 0, {}, true};
      if (rc != SQLITE_ROW) return failure("checking a token");
    }
    {
      Run run(retire_nonce_);
      run.bind(1, best.user_id);
      if (run.step() != SQLITE_DONE) return failure("retiring a registration nonce");
    }
    Run run(upsert_daily_);
    run.bind(1, best.day)
        .bind(2, best.user_id)
        .bind(3, best.score)
        .bind(4, best.seq)
        .bind(5, best.run);
    if (run.step() != SQLITE_DONE) return failure("saving a daily best");
    return WriteOutcome{sqlite3_changes(db_.get()) > 0, best.user_id, best.seq, {}};
  }

  // Answers in up to three parts: the top rows of the day; then, without a name key, the leader's
  // run if wanted; or, with one, the player's own run and place and the players just ahead. All
  // reads share apply()'s transaction, so the parts agree with each other.
  Result<WriteOutcome> apply_one(const FindDaily& find) {
    WriteOutcome found;
    found.applied = true;
    // Serves daily_top_ and daily_ahead_, which must therefore keep the same column order: user
    // id, score, seq, name. It returns false if the rows ended in an error.
    auto rows = [&](Run& run, std::vector<RankedBest>& into) {
      int rc;
      while ((rc = run.step()) == SQLITE_ROW)
        into.push_back(
            {{run.integer(0), kEndlessBoard, run.integer(1), run.integer(2)}, run.text(3)});
      return rc == SQLITE_DONE;
    };
    {
      Run run(daily_top_);
      run.bind(1, find.day).bind(2, static_cast<std::int64_t>(find.top));
      if (!rows(run, found.rows)) return failure("reading a daily board");
    }
    if (find.name_key.empty()) {
      if (!find.run) return found;
      Run run(daily_first_run_);
      run.bind(1, find.day);
      const int rc = run.step();
      if (rc == SQLITE_ROW) found.run = run.text(0);
      // No row means that nobody has played that day; the run then stays empty.
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failure("reading a daily run");
      return found;
    }
    std::int64_t score = 0, seq = 0;
    {
      Run run(daily_own_);
      run.bind(1, find.day).bind(2, find.name_key);
      const int rc = run.step();
      // A player without a best that day still gets the top rows, just no place.
      if (rc == SQLITE_DONE) return found;
      if (rc != SQLITE_ROW) return failure("reading a daily best");
      score = run.integer(0);
      seq = run.integer(1);
      if (find.run) found.run = run.text(2);
    }
    Place place;
    place.value = score;
    {
      // Rank is one more than the number of better rows, where an equal score with a lower seq
      // counts as better. With 50 (seq 1), 40 (seq 2) and 40 (seq 5), the player at seq 5 has two
      // ahead, so rank 3 of 3.
      Run run(daily_counts_);
      run.bind(1, find.day).bind(2, score).bind(3, seq);
      if (run.step() != SQLITE_ROW) return failure("ranking a daily best");
      place.count = static_cast<std::size_t>(run.integer(0));
      place.rank = static_cast<std::size_t>(run.integer(1)) + 1;
    }
    std::vector<RankedBest> ahead;
    {
      Run run(daily_ahead_);
      run.bind(1, find.day)
          .bind(2, score)
          .bind(3, seq)
          .bind(4, static_cast<std::int64_t>(kPlacesAhead));
      if (!rows(run, ahead)) return failure("reading the runs ahead");
    }
    // The rows come nearest first, so ranks count down from the player's own: at rank 3 they get
    // 2, then 1. This cannot fall below 1, because daily_counts_ and daily_ahead_ use the same
    // condition on the same data.
    for (std::size_t i = 0; i < ahead.size(); ++i)
      place.ahead.push_back({ahead[i].name, ahead[i].best.value, place.rank - 1 - i});
    found.place = std::move(place);
    return found;
  }

  // The count yields a row even from an empty table, so anything else is a failure. Being part of
  // a batch, a probe also has to get the write lock and commit.
  Result<WriteOutcome> apply_one(const Probe&) {
    Run run(probe_);
    if (run.step() != SQLITE_ROW) return failure("answering a probe");
    return WriteOutcome{true, 0, 0, {}};
  }

  std::string path_;
  // Guards the connection and the prepared statements, which hold bindings and a position while a
  // Run is active. setup() does without it because the store is not shared yet.
  std::mutex mutex_;
  std::unique_ptr<SyncCountingVfs> vfs_;  // outlives the connection that uses it
  Db db_;
  // Declared after db_ so that they are finalised before it closes.
  Statement insert_user_, upsert_level_, upsert_endless_;
  Statement select_users_, select_reserved_, count_rows_, select_level_bests_,
      select_endless_bests_, find_user_, probe_;
  Statement find_level_run_, find_endless_run_;
  Statement insert_nonce_, replace_token_, token_is_, retire_nonce_;
  Statement upsert_daily_, daily_top_, daily_own_, daily_counts_, daily_ahead_, daily_first_run_,
      daily_last_seq_;
};

}  // namespace

Result<std::unique_ptr<RecordStore>> open_sqlite_store(const std::string& path) {
  return SqliteStore::open(path);
}

}  // namespace records
