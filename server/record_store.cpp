// Chooses the store implementation from the --db address.
#include "record_store.h"

#include <thread>

#include "store_postgres.h"
#include "store_sqlite.h"

namespace records {

// Default for a store that reports shared() as false: the call is refused with an error, not
// answered with an empty board.
Result<std::vector<RankedBest>> RecordStore::top(int, int) {
  return fail("this store is not shared");
}

// Sleeping the whole timeout keeps a caller that loops on this from spinning.
Result<Changes> RecordStore::wait_for_changes(std::chrono::milliseconds timeout) {
  std::this_thread::sleep_for(timeout);  // only this process writes: no news
  return Changes{};
}

Result<std::unique_ptr<RecordStore>> open_store(std::string_view db) {
  if (db.starts_with("sqlite:")) {
    // "sqlite:" is 7 characters, so sqlite:records.db leaves records.db.
    std::string path(db.substr(7));
    if (path.empty()) return fail("--db sqlite: needs a file path, e.g. sqlite:records.db");
    return open_sqlite_store(path);
  }
  if (db.starts_with("postgresql://") || db.starts_with("postgres://"))
    return open_postgres_store(std::string(db));
  return fail("--db must be sqlite:PATH or postgresql://...");
}

}  // namespace records
