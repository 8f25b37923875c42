// Registers the component types of the level module, so that scene files can
// name them.
#pragma once

namespace orbit {
class TypeRegistry;
void register_level_types(TypeRegistry& types);
}  // namespace orbit
