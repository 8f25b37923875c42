// The SQLite records store, the default. One connection, used by one writer
// thread at a time (writers() == 1): the server keeps every read in memory,
// and funnelling writes through one connection avoids SQLite's busy-wait,
// which costs far more under load than waiting in our own queue.
//
// WAL journal with synchronous=FULL: every commit syncs the WAL to disk
// before it returns, so an acknowledged record survives a power cut or an
// OS crash as well as a crash of the server. The writer batches whatever
// queued during the previous commit into the next one (store_writer.h), so
// concurrent requests share one sync instead of paying one each. Syncs are
// counted (store_sqlite_vfs.h) for /metrics.
#pragma once

#include <memory>
#include <string>

#include "record_store.h"

namespace records {

Result<std::unique_ptr<RecordStore>> open_sqlite_store(const std::string& path);

}  // namespace records
