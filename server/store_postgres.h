// The PostgreSQL records store, for deployments that outgrow one machine's
// SQLite file. A small pool of libpq connections lets several writer threads
// commit at once; the schema and its versioned migrations mirror SQLite's.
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
