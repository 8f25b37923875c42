// Registers the component types of the bodies module, so that scene files can
// name them.
#pragma once

namespace orbit {
class TypeRegistry;
void register_bodies_types(TypeRegistry& types);
}  // namespace orbit
