// An SQLite VFS that counts disk syncs. It wraps the platform's default VFS
// and forwards every call unchanged; only xSync also bumps a counter. The
// SQLite store opens its database through one of these so that /metrics can
// show, and the tests can check, that each acknowledged commit was synced.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace records {

class SyncCountingVfs {
 public:
  SyncCountingVfs();  // registers itself under name()
  ~SyncCountingVfs();
  SyncCountingVfs(const SyncCountingVfs&) = delete;
  SyncCountingVfs& operator=(const SyncCountingVfs&) = delete;

  // False when there is no default VFS to wrap.
  bool ok() const { return wrapped_.real != nullptr; }
  const char* name() const { return name_.c_str(); }
  std::uint64_t syncs() const { return wrapped_.syncs.load(std::memory_order_relaxed); }

  // What the forwarding functions reach through the VFS's pAppData.
  struct Wrapped {
    sqlite3_vfs* real = nullptr;
    std::atomic<std::uint64_t> syncs{0};
  };

 private:
  Wrapped wrapped_;
  sqlite3_vfs vfs_{};
  std::string name_;
};

}  // namespace records
