// The SQLite records store, the default. One connection, used by one writer
// thread at a time (writers() == 1): the server keeps every read in memory,
// and funnelling writes through one connection avoids SQLite's busy-wait,
// which costs far more under load than waiting in our own queue.
//
// WAL journal with synchronous=FULL: an acknowledged write survives a power
// cut, and batching keeps the cost of that to one sync per batch.
#pragma once

#include <memory>
#include <string>

#include "record_store.h"

namespace records {

Result<std::unique_ptr<RecordStore>> open_sqlite_store(const std::string& path);

}  // namespace records
