// Registers the engine's own component types.
#pragma once

namespace orbit {
class TypeRegistry;
void register_engine_types(TypeRegistry& types);
}  // namespace orbit
