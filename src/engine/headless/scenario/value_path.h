// Evaluating PATHs and VALUE-PATHs against a running scene, through the
// reflected descriptions only: components by type name, fields by name,
// [i] indices, references followed, and the built-in properties of
// objects (active, name, tag, parent, position, rotation, scale,
// child_count), vectors (x, y, z) and lists (length). The engine
// components' properties (velocity, text, playing, state...) are their
// reflected fields and properties.
//
// A place found here holds raw pointers and is used within one command,
// before any frame runs; it never outlives the call that evaluated it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/reflection.h"
#include "headless/scenario/script.h"

namespace orbit {
class Scene;
}

namespace orbit::scenario {

// What a VALUE-PATH reaches: an object, a component, or a value that may be
// writable.
struct Place {
  enum class Kind { Object, Component, Value };
  Kind kind = Kind::Value;
  SceneObject* object = nullptr;
  Component* component = nullptr;
  Value value;
  // The reflected field the value is (or is an entry of), for conversions.
  const FieldInfo* field = nullptr;
  // Writes a new value back where it came from; "" or what was wrong.
  // Empty for values that cannot be written.
  std::function<std::string(const Value&)> write;
};

// The object a PATH names: "A/B/C" from a root (active or not), a single
// name as Scene::find has it (the first active object of that name in
// hierarchy order, else the first inactive one), or "@ClassName" (the first
// active object carrying that component). nullptr with error set if none.
SceneObject* find_object(Scene& scene, std::string_view path, std::string& error);

// A PATH alone that names no object evaluates to none, so that
// `expect X == none` can check that something is gone.
bool evaluate(Scene& scene, const ValuePath& path, Place& out, std::string& error);

// Writes a literal where the place is; "" or what was wrong.
std::string assign(Scene& scene, const Place& place, const Literal& literal);

// `print`'s form: numbers as shortest round-trip decimals, vectors as
// (x, y, z), references as the target's full path or none, sprites by name,
// text as it stands.
std::string format(const Place& place);
std::string format_value(const Value& value);
std::string format_float(float f);
// The form failure messages use: as format(), but text as a quoted literal,
// so that blanks and empty text show.
std::string format_actual(const Place& place);
std::string quote(std::string_view text);

// Whether `place OP literal` holds. Numbers compare with numbers (~= within
// 1e-4); true/false with booleans; none with empty references, sprites and
// templates; a string with text exactly, and with any other value by its
// printed form (a reference by its target's path).
bool holds(const Place& place, CompareOp op, const Literal& literal);

}  // namespace orbit::scenario
