// Registers every component type of the game (engine types included), so
// that scene files can name them. Each folder registers its own classes.
#pragma once

namespace orbit {
class TypeRegistry;

void register_game_types(TypeRegistry& types);

void register_level_types(TypeRegistry& types);
void register_bodies_types(TypeRegistry& types);
void register_endless_types(TypeRegistry& types);
void register_frontend_types(TypeRegistry& types);
void register_ads_types(TypeRegistry& types);
}  // namespace orbit
