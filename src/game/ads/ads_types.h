// Registers the component types of the ads module, so that scene files can
// name them.
#pragma once

namespace orbit {
class TypeRegistry;
void register_ads_types(TypeRegistry& types);
}  // namespace orbit
