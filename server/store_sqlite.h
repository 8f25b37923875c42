// The SQLite records store, the default. One connection, used by one writer
// thread at a time (writers() == 1): the server keeps every read in memory,
// and funnelling writes through one connection avoids SQLite's busy-wait,
// which costs far more under load than waiting in our own queue.
//
// WAL journal with synchronous=NORMAL: a commit is in the WAL (the OS's
// hands) before the request hears of it, so a crash of the server loses
// nothing; only a power cut or OS crash can lose the last commits before
// a checkpoint, never corrupt the file. A sync per commit (FULL) capped the
// record POST at a few thousand a second behind this machine's fsync.
#pragma once

#include <memory>
#include <string>

#include "record_store.h"

namespace records {

Result<std::unique_ptr<RecordStore>> open_sqlite_store(const std::string& path);

}  // namespace records
