// A world arena: a reserved region of memory that one simulated world (a
// game, its scene, the scene's physics and the services they use) lives in,
// so that the whole state of that world is one range of bytes. An image of
// those bytes taken right after a scene's load can be copied back over the
// region later, and the world is then exactly as it was at the load: every
// pointer inside it still points where it did, since the region never moves.
//
// While an arena is current on a thread (ArenaScope), every operator new of
// that thread takes its memory from the arena, Box2D's included (its
// allocator is routed through operator new, cmake/box2d.cmake). A delete
// goes back to whatever the address belongs to, the arena or the heap,
// whichever thread or scope it is made in. Function-local statics first
// built while an arena is current take the heap: a static outlives any
// image. Code that runs inside a world must keep its state in the world
// (docs/architecture.md, "Code that runs inside a world").
//
// An arena is used by one thread at a time. When the region is full, the
// allocation takes the heap instead and the arena says it overflowed: its
// images no longer hold the whole world, and the owner must give the world
// up (the world itself keeps working). Where no region can be reserved (the
// browser build, a 32-bit build) create() says why and returns nullptr.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace orbit::memory {

class WorldArena {
 public:
  // The most bytes one arena can hold.
  static constexpr size_t kMaxBytes = size_t(1) << 28;

  static std::unique_ptr<WorldArena> create(size_t limit, std::string& why);
  ~WorldArena();
  WorldArena(const WorldArena&) = delete;
  WorldArena& operator=(const WorldArena&) = delete;

  // The bytes of the arena an image copies: its bookkeeping and every
  // block handed out so far, freed ones included.
  size_t used() const;
  size_t limit() const;
  bool overflowed() const;
  bool contains(const void* p) const;

  struct Image {
    std::vector<std::byte> bytes;
  };
  // Called with no arena current (the image is the heap's).
  Image capture() const;
  // Every block handed out since the capture is gone, every block freed
  // since is back, as the image holds them.
  void restore(const Image& image);

  struct Header;

 private:
  friend class ArenaScope;
  WorldArena(Header* header, size_t slot);
  Header* header_;
  size_t slot_;
};

// Makes `arena` current on this thread for the scope's life (nullptr: the
// heap); the arena that was current before comes back at its end.
class ArenaScope {
 public:
  explicit ArenaScope(WorldArena* arena);
  ~ArenaScope();
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

 private:
  WorldArena::Header* previous_;
};

// The heap for the scope's life, whatever arena is current: for what must
// outlive a world's images (shared caches, results handed out).
class ArenaPause {
 public:
  ArenaPause();
  ~ArenaPause();
  ArenaPause(const ArenaPause&) = delete;
  ArenaPause& operator=(const ArenaPause&) = delete;

 private:
  WorldArena::Header* previous_;
};

// True when p is memory of some arena (tests, checks).
bool in_any_arena(const void* p);

}  // namespace orbit::memory
