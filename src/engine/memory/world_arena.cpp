// WorldArena, and the program's operator new and delete that serve it; see
// world_arena.h.
//
// Every arena of the process is a slot of one reservation made at the first
// arena's creation, so that a delete tells arena memory from the heap's by
// one subtraction and finds the arena's bookkeeping at the start of its
// slot. The bookkeeping (the top of the used bytes and a free list per size
// class) lives inside the region, so an image of the used bytes holds it.
#include "memory/world_arena.h"

#include <sys/mman.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace orbit::memory {
namespace {

constexpr size_t kSlotBytes = WorldArena::kMaxBytes;
constexpr size_t kSlots = 64;
constexpr size_t kBlockHeader = 16;
// Size classes: 16-byte steps up to 1 KiB, then four to an octave.
constexpr size_t kSmallClasses = 64;
constexpr int kFirstOctave = 11;  // sizes above 2^10
constexpr int kLastOctave = 28;   // up to 2^28, the slot
constexpr size_t kClasses = kSmallClasses + 4 * (kLastOctave - kFirstOctave + 1);

size_t class_of(size_t n) {
  if (n <= 1024) return (n + 15) / 16 - 1;
  const int e = std::bit_width(n - 1);  // 2^(e-1) < n <= 2^e
  const size_t low = size_t(1) << (e - 1), step = size_t(1) << (e - 3);
  const size_t k = (n - low + step - 1) / step;  // 1..4
  return kSmallClasses + 4 * static_cast<size_t>(e - kFirstOctave) + (k - 1);
}

size_t class_bytes(size_t c) {
  if (c < kSmallClasses) return (c + 1) * 16;
  const int e = kFirstOctave + static_cast<int>((c - kSmallClasses) / 4);
  const size_t k = (c - kSmallClasses) % 4 + 1;
  return (size_t(1) << (e - 1)) + k * (size_t(1) << (e - 3));
}

// The header before every block handed out: its class, and how far the
// pointer handed out lies past the block's start (over-aligned blocks).
struct BlockHeader {
  uint32_t size_class;
  uint32_t pad;
  uint64_t unused;
};
static_assert(sizeof(BlockHeader) == kBlockHeader);

// The reservation of every arena's slot; set once, under `reserving`.
constinit std::atomic<uintptr_t> reservation{0};
constinit std::atomic<uint64_t> slots_taken{0};
constinit std::mutex reserving;

}  // namespace

struct WorldArena::Header {
  size_t limit;
  size_t top;  // bytes from the slot's start in use, this header's included
  bool overflowed;
  void* free[kClasses];
};

namespace {

constinit thread_local WorldArena::Header* current = nullptr;
// Statics being built on this thread (one inside another's build, an arena
// made current between), and the arena that was current as each started.
constexpr int kNestedStatics = 16;
constinit thread_local int statics_building = 0;
constinit thread_local WorldArena::Header* held[kNestedStatics] = {};

void static_started() {
  if (statics_building < kNestedStatics) held[statics_building] = current;
  ++statics_building;
  current = nullptr;
}

void static_done() {
  if (statics_building == 0) return;
  --statics_building;
  current = statics_building < kNestedStatics ? held[statics_building] : nullptr;
}

constexpr size_t kFirstBlock = (sizeof(WorldArena::Header) + 15) / 16 * 16;

std::byte* base_of(WorldArena::Header* h) {
  return reinterpret_cast<std::byte*>(h);
}

WorldArena::Header* owner_of(const void* p) {
  const uintptr_t base = reservation.load(std::memory_order_acquire);
  const uintptr_t off = reinterpret_cast<uintptr_t>(p) - base;
  if (base == 0 || off >= kSlots * kSlotBytes) return nullptr;
  return reinterpret_cast<WorldArena::Header*>(base + (off & ~(kSlotBytes - 1)));
}

void* arena_allocate(WorldArena::Header* h, size_t size, size_t align) {
  if (align < kBlockHeader) align = kBlockHeader;
  if (size > kSlotBytes) return nullptr;
  const size_t need = size + kBlockHeader + (align - kBlockHeader);
  if (need > h->limit) return nullptr;
  const size_t c = class_of(need);
  std::byte* block;
  if (void* reused = h->free[c]) {
    block = static_cast<std::byte*>(reused);
    std::memcpy(&h->free[c], block, sizeof(void*));
  } else {
    const size_t bytes = class_bytes(c);
    if (h->top + bytes > h->limit) return nullptr;
    block = base_of(h) + h->top;
    h->top += bytes;
  }
  const uintptr_t first = reinterpret_cast<uintptr_t>(block) + kBlockHeader;
  const uintptr_t user = (first + align - 1) & ~(uintptr_t(align) - 1);
  const BlockHeader header{
      static_cast<uint32_t>(c),
      static_cast<uint32_t>(user - kBlockHeader - reinterpret_cast<uintptr_t>(block)), 0};
  std::memcpy(reinterpret_cast<void*>(user - kBlockHeader), &header, sizeof header);
  return reinterpret_cast<void*>(user);
}

void arena_release(WorldArena::Header* h, void* p) {
  BlockHeader header;
  std::memcpy(&header, static_cast<std::byte*>(p) - kBlockHeader, sizeof header);
  std::byte* block = static_cast<std::byte*>(p) - kBlockHeader - header.pad;
  std::memcpy(block, &h->free[header.size_class], sizeof(void*));
  h->free[header.size_class] = block;
}

void* heap_allocate(size_t size, size_t align, bool nothrow) {
  for (;;) {
    void* p = nullptr;
    if (align <= alignof(std::max_align_t)) {
      p = std::malloc(size ? size : 1);
    } else if (posix_memalign(&p, align, size ? size : 1) != 0) {
      p = nullptr;
    }
    if (p) return p;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) {
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
    handler();
  }
}

void* allocate(size_t size, size_t align, bool nothrow) {
  if (WorldArena::Header* h = current) {
    if (void* p = arena_allocate(h, size, align)) return p;
    h->overflowed = true;
  }
  return heap_allocate(size, align, nothrow);
}

void release(void* p) {
  if (!p) return;
  if (WorldArena::Header* h = owner_of(p))
    arena_release(h, p);
  else
    std::free(p);
}

}  // namespace

std::unique_ptr<WorldArena> WorldArena::create(size_t limit, std::string& why) {
  if (sizeof(void*) < 8) {
    why = "world arenas need a 64-bit address space";
    return nullptr;
  }
  if (limit > kSlotBytes || limit < kFirstBlock + 4096) {
    why = "a world arena holds from 4 KiB to 256 MiB, not " + std::to_string(limit) + " bytes";
    return nullptr;
  }
  uintptr_t base = reservation.load(std::memory_order_acquire);
  if (base == 0) {
    const std::lock_guard<std::mutex> lock(reserving);
    base = reservation.load(std::memory_order_relaxed);
    if (base == 0) {
      // Over-reserved by a slot, so that every slot starts on a multiple of
      // its size: owner_of() finds a slot's start by a mask.
      const size_t bytes = (kSlots + 1) * kSlotBytes;
      void* at =
          mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (at == MAP_FAILED) {
        why = "no address space for world arenas could be reserved";
        return nullptr;
      }
      const uintptr_t start = reinterpret_cast<uintptr_t>(at);
      base = (start + kSlotBytes - 1) & ~(kSlotBytes - 1);
      reservation.store(base, std::memory_order_release);
    }
  }
  uint64_t taken = slots_taken.load();
  size_t slot;
  do {
    if (taken == ~uint64_t(0)) {
      why = "every world arena of the process is in use (" + std::to_string(kSlots) + ")";
      return nullptr;
    }
    slot = static_cast<size_t>(std::countr_one(taken));
  } while (!slots_taken.compare_exchange_weak(taken, taken | (uint64_t(1) << slot)));
  void* at = reinterpret_cast<void*>(base + slot * kSlotBytes);
  if (mprotect(at, limit, PROT_READ | PROT_WRITE) != 0) {
    slots_taken.fetch_and(~(uint64_t(1) << slot));
    why = "the memory of a world arena could not be had";
    return nullptr;
  }
  auto* h = static_cast<Header*>(at);
  h->limit = limit;
  h->top = kFirstBlock;
  h->overflowed = false;
  for (void*& f : h->free) f = nullptr;
  return std::unique_ptr<WorldArena>(new WorldArena(h, slot));
}

WorldArena::WorldArena(Header* header, size_t slot) : header_(header), slot_(slot) {}

WorldArena::~WorldArena() {
  // The pages go back to the system; the addresses stay reserved.
  mmap(header_, header_->limit, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED,
       -1, 0);
  slots_taken.fetch_and(~(uint64_t(1) << slot_));
}

size_t WorldArena::used() const {
  return header_->top;
}
size_t WorldArena::limit() const {
  return header_->limit;
}
bool WorldArena::overflowed() const {
  return header_->overflowed;
}
bool WorldArena::contains(const void* p) const {
  return owner_of(p) == header_;
}

WorldArena::Image WorldArena::capture() const {
  const ArenaPause heap;
  Image image;
  image.bytes.resize(header_->top);
  std::memcpy(image.bytes.data(), header_, header_->top);
  return image;
}

void WorldArena::restore(const Image& image) {
  std::memcpy(header_, image.bytes.data(), image.bytes.size());
}

ArenaScope::ArenaScope(WorldArena* arena) : previous_(current) {
  current = arena ? arena->header_ : nullptr;
}
ArenaScope::~ArenaScope() {
  current = previous_;
}

ArenaPause::ArenaPause() : previous_(current) {
  current = nullptr;
}
ArenaPause::~ArenaPause() {
  current = previous_;
}

bool in_any_arena(const void* p) {
  return owner_of(p) != nullptr;
}

}  // namespace orbit::memory

// The program's allocation functions: every form the language lets a program
// replace, so that no library's own version is linked beside them.
using orbit::memory::allocate;
using orbit::memory::release;

void* operator new(size_t n) {
  return allocate(n, 0, false);
}
void* operator new[](size_t n) {
  return allocate(n, 0, false);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  return allocate(n, 0, true);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  return allocate(n, 0, true);
}
void* operator new(size_t n, std::align_val_t a) {
  return allocate(n, static_cast<size_t>(a), false);
}
void* operator new[](size_t n, std::align_val_t a) {
  return allocate(n, static_cast<size_t>(a), false);
}
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, static_cast<size_t>(a), true);
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, static_cast<size_t>(a), true);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete(void* p, size_t) noexcept {
  release(p);
}
void operator delete[](void* p, size_t) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  release(p);
}

// A function-local static is built once for the whole process and outlives
// every world: the thread that builds one takes the heap until it is built
// (the linker routes the C++ runtime's guard calls here, CMakeLists.txt).
extern "C" {
int __real___cxa_guard_acquire(void* guard);
void __real___cxa_guard_release(void* guard);
void __real___cxa_guard_abort(void* guard);

int __wrap___cxa_guard_acquire(void* guard) {
  const int build = __real___cxa_guard_acquire(guard);
  if (build) orbit::memory::static_started();
  return build;
}

void __wrap___cxa_guard_release(void* guard) {
  __real___cxa_guard_release(guard);
  orbit::memory::static_done();
}

void __wrap___cxa_guard_abort(void* guard) {
  __real___cxa_guard_abort(guard);
  orbit::memory::static_done();
}
}
