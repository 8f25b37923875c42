// The race module's component types, for the game's registration.
#pragma once

namespace orbit {
class TypeRegistry;

void register_race_types(TypeRegistry& types);
}  // namespace orbit
