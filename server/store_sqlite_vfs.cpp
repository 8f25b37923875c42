// The sync-counting SQLite VFS; see store_sqlite_vfs.h. A file of ours holds
// the real VFS's file right behind it and forwards each method to it.
#include "store_sqlite_vfs.h"

#include <cstddef>
#include <cstdio>

namespace records {

namespace {

using Wrapped = SyncCountingVfs::Wrapped;

// The header of each open file. SQLite allocates szOsFile bytes per file; this struct takes the
// front and the real VFS's file object starts kRealOffset bytes in. SQLite owns the block, so
// nothing here is freed separately.
struct File {
  sqlite3_file base;  // first: SQLite sees a File as an sqlite3_file
  sqlite3_file* real;
  std::atomic<std::uint64_t>* syncs;

  static sqlite3_file* of(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  // Looks up the real file's method table on each call, so it must be used only after a successful
  // open has set pMethods.
  static const sqlite3_io_methods& methods_of(sqlite3_file* f) { return *of(f)->pMethods; }
};

// Rounds sizeof(File) up to the strictest alignment, so that the real file object behind it is
// properly aligned. With 8-byte pointers and 16-byte alignment, 24 becomes (24 + 15) / 16 * 16 =
// 32.
constexpr std::size_t kRealOffset = (sizeof(File) + alignof(std::max_align_t) - 1) /
                                    alignof(std::max_align_t) * alignof(std::max_align_t);

// The forwarders pass this pointer, not ours, as the first argument too, because the real VFS
// finds its own state through it.
sqlite3_vfs* real_vfs(sqlite3_vfs* vfs) {
  return static_cast<Wrapped*>(vfs->pAppData)->real;
}

int file_close(sqlite3_file* f) {
  return File::methods_of(f).xClose(File::of(f));
}
int file_read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
  return File::methods_of(f).xRead(File::of(f), out, n, at);
}
int file_write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
  return File::methods_of(f).xWrite(File::of(f), data, n, at);
}
int file_truncate(sqlite3_file* f, sqlite3_int64 size) {
  return File::methods_of(f).xTruncate(File::of(f), size);
}
// Only syncs that succeeded are counted. Relaxed order is enough because the counter publishes no
// other data, and the atomic add keeps counts right when several threads sync.
int file_sync(sqlite3_file* f, int flags) {
  int rc = File::methods_of(f).xSync(File::of(f), flags);
  if (rc == SQLITE_OK) reinterpret_cast<File*>(f)->syncs->fetch_add(1, std::memory_order_relaxed);
  return rc;
}
int file_size(sqlite3_file* f, sqlite3_int64* size) {
  return File::methods_of(f).xFileSize(File::of(f), size);
}
int file_lock(sqlite3_file* f, int level) {
  return File::methods_of(f).xLock(File::of(f), level);
}
int file_unlock(sqlite3_file* f, int level) {
  return File::methods_of(f).xUnlock(File::of(f), level);
}
int file_check_reserved(sqlite3_file* f, int* out) {
  return File::methods_of(f).xCheckReservedLock(File::of(f), out);
}
int file_control(sqlite3_file* f, int op, void* arg) {
  return File::methods_of(f).xFileControl(File::of(f), op, arg);
}
int file_sector_size(sqlite3_file* f) {
  return File::methods_of(f).xSectorSize(File::of(f));
}
int file_device(sqlite3_file* f) {
  return File::methods_of(f).xDeviceCharacteristics(File::of(f));
}
// WAL mode keeps its index in shared memory, so this and the next three methods must reach the
// real file for the journal mode the store insists on.
int file_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return File::methods_of(f).xShmMap(File::of(f), region, size, extend, out);
}
int file_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return File::methods_of(f).xShmLock(File::of(f), offset, n, flags);
}
void file_shm_barrier(sqlite3_file* f) {
  File::methods_of(f).xShmBarrier(File::of(f));
}
int file_shm_unmap(sqlite3_file* f, int remove) {
  return File::methods_of(f).xShmUnmap(File::of(f), remove);
}
// Pages handed out here belong to the real file, so file_unfetch has to return them to the same
// one.
int file_fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  return File::methods_of(f).xFetch(File::of(f), at, n, out);
}
int file_unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
  return File::methods_of(f).xUnfetch(File::of(f), at, p);
}

// Version 3 (shared memory for WAL, memory-mapped reads), as the unix VFS's.
constexpr sqlite3_io_methods kMethods = {
    3,
    file_close,
    file_read,
    file_write,
    file_truncate,
    file_sync,
    file_size,
    file_lock,
    file_unlock,
    file_check_reserved,
    file_control,
    file_sector_size,
    file_device,
    file_shm_map,
    file_shm_lock,
    file_shm_barrier,
    file_shm_unmap,
    file_fetch,
    file_unfetch,
};

// Prepares both halves of the block and then lets the real VFS open its own half. The result code
// and output flags pass through unchanged.
int vfs_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
             int* out_flags) {
  auto* wrapped = static_cast<Wrapped*>(vfs->pAppData);
  auto* ours = reinterpret_cast<File*>(file);
  // Cleared first so that a failed open does not leave a stale method table that SQLite would try
  // to close through.
  ours->base.pMethods = nullptr;
  ours->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
  // Every file opened through this VFS shares one counter, so the total covers the database and
  // its WAL together.
  ours->syncs = &wrapped->syncs;
  int rc = wrapped->real->xOpen(wrapped->real, name, ours->real, flags, out_flags);
  // SQLite calls xClose only when pMethods is set: mirror the real file's.
  if (ours->real->pMethods) ours->base.pMethods = &kMethods;
  return rc;
}

int vfs_delete(sqlite3_vfs* v, const char* name, int sync_dir) {
  return real_vfs(v)->xDelete(real_vfs(v), name, sync_dir);
}
int vfs_access(sqlite3_vfs* v, const char* name, int flags, int* out) {
  return real_vfs(v)->xAccess(real_vfs(v), name, flags, out);
}
int vfs_full_pathname(sqlite3_vfs* v, const char* name, int n, char* out) {
  return real_vfs(v)->xFullPathname(real_vfs(v), name, n, out);
}
void* vfs_dl_open(sqlite3_vfs* v, const char* name) {
  return real_vfs(v)->xDlOpen(real_vfs(v), name);
}
void vfs_dl_error(sqlite3_vfs* v, int n, char* out) {
  real_vfs(v)->xDlError(real_vfs(v), n, out);
}
void (*vfs_dl_sym(sqlite3_vfs* v, void* lib, const char* sym))(void) {
  return real_vfs(v)->xDlSym(real_vfs(v), lib, sym);
}
void vfs_dl_close(sqlite3_vfs* v, void* lib) {
  real_vfs(v)->xDlClose(real_vfs(v), lib);
}
int vfs_randomness(sqlite3_vfs* v, int n, char* out) {
  return real_vfs(v)->xRandomness(real_vfs(v), n, out);
}
int vfs_sleep(sqlite3_vfs* v, int micros) {
  return real_vfs(v)->xSleep(real_vfs(v), micros);
}
int vfs_current_time(sqlite3_vfs* v, double* out) {
  return real_vfs(v)->xCurrentTime(real_vfs(v), out);
}
int vfs_last_error(sqlite3_vfs* v, int n, char* out) {
  return real_vfs(v)->xGetLastError(real_vfs(v), n, out);
}
// This entry exists only from VFS version 2 on, which is why the constructor turns down an older
// real VFS.
int vfs_current_time64(sqlite3_vfs* v, sqlite3_int64* out) {
  return real_vfs(v)->xCurrentTimeInt64(real_vfs(v), out);
}

}  // namespace

// Wraps the default VFS and registers the result under its own name. vfs_ keeps pointers into this
// object (name_ and wrapped_), so the object must stay at its address, with name_ unchanged, while
// registered. The store meets this by holding it through a unique_ptr.
SyncCountingVfs::SyncCountingVfs() {
  sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  if (!real || real->iVersion < 2) return;
  wrapped_.real = real;
  char id[64];
  // The object's address makes the name unique among live instances, so several stores in one
  // process can be registered side by side.
  std::snprintf(id, sizeof id, "orbit-sync-count-%p", static_cast<void*>(this));
  name_ = id;
  // Declares version 2 even if the real VFS is newer, so SQLite does not look for the later
  // system-call entries, which are not forwarded.
  vfs_.iVersion = 2;
  // Room for our header and the real file together: with an offset of 32 and a real size of 120,
  // SQLite allocates 152 bytes per file.
  vfs_.szOsFile = static_cast<int>(kRealOffset) + real->szOsFile;
  vfs_.mxPathname = real->mxPathname;
  vfs_.zName = name_.c_str();
  vfs_.pAppData = &wrapped_;
  vfs_.xOpen = vfs_open;
  vfs_.xDelete = vfs_delete;
  vfs_.xAccess = vfs_access;
  vfs_.xFullPathname = vfs_full_pathname;
  vfs_.xDlOpen = vfs_dl_open;
  vfs_.xDlError = vfs_dl_error;
  vfs_.xDlSym = vfs_dl_sym;
  vfs_.xDlClose = vfs_dl_close;
  vfs_.xRandomness = vfs_randomness;
  vfs_.xSleep = vfs_sleep;
  vfs_.xCurrentTime = vfs_current_time;
  vfs_.xGetLastError = vfs_last_error;
  vfs_.xCurrentTimeInt64 = vfs_current_time64;
  // The 0 keeps this from becoming the default VFS, so only connections that ask for it by name
  // are counted. If registration fails, real is cleared so that the object does not pass for
  // usable.
  if (sqlite3_vfs_register(&vfs_, 0) != SQLITE_OK) wrapped_.real = nullptr;
}

SyncCountingVfs::~SyncCountingVfs() {
  // Unregistering requires that no connection still uses the VFS, so any such connection must be
  // closed first. An object that never registered has nothing to undo.
  if (ok()) sqlite3_vfs_unregister(&vfs_);
}

}  // namespace records
