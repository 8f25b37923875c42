// The browser build's world arenas: none (a page replays a run in one
// scene build, and its memory cannot be reserved by address). The program
// keeps the C++ runtime's own operator new.
#include "memory/world_arena.h"

namespace orbit::memory {

struct WorldArena::Header {};

std::unique_ptr<WorldArena> WorldArena::create(size_t, std::string& why) {
  why = "this build has no world arenas";
  return nullptr;
}

WorldArena::WorldArena(Header* header, size_t slot) : header_(header), slot_(slot) {}
WorldArena::~WorldArena() = default;
size_t WorldArena::used() const {
  return 0;
}
size_t WorldArena::limit() const {
  return 0;
}
bool WorldArena::overflowed() const {
  return false;
}
bool WorldArena::contains(const void*) const {
  return false;
}
WorldArena::Image WorldArena::capture() const {
  return {};
}
void WorldArena::restore(const Image&) {}

ArenaScope::ArenaScope(WorldArena*) : previous_(nullptr) {}
ArenaScope::~ArenaScope() = default;
ArenaPause::ArenaPause() : previous_(nullptr) {}
ArenaPause::~ArenaPause() = default;

bool in_any_arena(const void*) {
  return false;
}

}  // namespace orbit::memory
