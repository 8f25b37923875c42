// Telling the drawn components apart in the scene's walk order.
//
// The drawing, the layout and the text input walk every component of the
// scene several times a frame, and most of them are the game's behaviours:
// a dynamic_cast that fails climbs the behaviour's class hierarchy each
// time, which on a phone's browser was a tenth of a frame. The engine's
// drawn components are final classes, so their exact type answers the
// same question with one comparison.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "engine/component.h"

namespace orbit::render {

// `c` as a T when it is one, else nullptr.
template <class T>
T* component_as(Component* c) {
  static_assert(std::is_final_v<T>, "only a final class is told by its exact type");
  return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
}

}  // namespace orbit::render
