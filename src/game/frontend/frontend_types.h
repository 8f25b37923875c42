// Registers the component types of the frontend module, so that scene files can
// name them.
#pragma once

namespace orbit {
class TypeRegistry;
void register_frontend_types(TypeRegistry& types);
}  // namespace orbit
