// Every component type the game's scenes name (the engine's and the
// game's), registered once for the test program's life.
#pragma once

#include "engine/engine_types.h"
#include "engine/reflection.h"
#include "registry/game_types.h"

namespace orbit::testing_support {

inline const TypeRegistry& game_types() {
  static const TypeRegistry types = [] {
    TypeRegistry t;
    register_engine_types(t);
    register_game_types(t);
    return t;
  }();
  return types;
}

}  // namespace orbit::testing_support
