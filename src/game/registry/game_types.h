// Registers every component type of the game (engine types included), so
// that scene files can name them. Each module registers its own classes.
#pragma once

namespace orbit {
class TypeRegistry;

void register_game_types(TypeRegistry& types);
}  // namespace orbit
