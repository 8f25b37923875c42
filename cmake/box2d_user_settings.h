// Box2D's settings, supplied by the build (B2_USER_SETTINGS, box2d.cmake):
// the values and user-data types of Box2D's own b2_settings.h, unchanged,
// with one difference: Box2D takes its memory through operator new and
// delete, so that a world built inside a world arena (memory/world_arena.h)
// keeps its bodies, contacts and trees in that arena.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include <cstddef>
#include <new>

#define b2_lengthUnitsPerMeter 1.0f
#define b2_maxPolygonVertices 8

struct B2_API b2BodyUserData {
  b2BodyUserData() { pointer = 0; }
  uintptr_t pointer;
};

struct B2_API b2FixtureUserData {
  b2FixtureUserData() { pointer = 0; }
  uintptr_t pointer;
};

struct B2_API b2JointUserData {
  b2JointUserData() { pointer = 0; }
  uintptr_t pointer;
};

inline void* b2Alloc(int32 size) {
  return ::operator new(static_cast<std::size_t>(size));
}

inline void b2Free(void* mem) {
  ::operator delete(mem);
}

B2_API void b2Log_Default(const char* string, va_list args);

inline void b2Log(const char* string, ...) {
  va_list args;
  va_start(args, string);
  b2Log_Default(string, args);
  va_end(args);
}
