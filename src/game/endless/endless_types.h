// Registers the component types of the endless module, so that scene files can
// name them.
#pragma once

namespace orbit {
class TypeRegistry;
void register_endless_types(TypeRegistry& types);
}  // namespace orbit
