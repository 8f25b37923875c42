// The PostgreSQL records store, for deployments that outgrow one machine's
// SQLite file, and the one several server processes can share. A small pool
// of libpq connections lets several writer threads commit at once (each
// commit durable: synchronous_commit is never off for our sessions); the
// schema and its versioned migrations mirror SQLite's, plus the triggers
// that announce every change to every server (LISTEN/NOTIFY), a sequence for
// submission order across servers and indexes for reading a board's top.
// A connection that died (database restart, terminated backend) is replaced
// and the work run once more.
#pragma once

#include <memory>
#include <string>

#include "record_store.h"

namespace records {

inline constexpr int kPostgresPoolSize = 4;

// `conninfo` is handed to libpq as given (a postgresql:// URI or key=value
// pairs). Messages never repeat it, since it may carry a password.
Result<std::unique_ptr<RecordStore>> open_postgres_store(const std::string& conninfo,
                                                         int pool_size = kPostgresPoolSize);

}  // namespace records
