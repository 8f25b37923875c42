// Conversions and lookups behind the reflected descriptions.
#include "engine/reflection.h"

#include <cmath>

#include "engine/component.h"
#include "engine/scene.h"

namespace orbit {

// Turns reflected values into field values and looks up the descriptions that hold them. The
// converters report failure by text: an empty string means the value was stored, otherwise the
// text from conversion_error() or component_type_error() says what was expected and what came.
// TypeRegistry owns the descriptions and is searched by name, and a found TypeInfo is then
// searched for its fields and operations.
const std::string& TemplateRef::name() const {
  static const std::string none;
  return target ? target->name : none;
}

const char* kind_name(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool:
      return "a boolean";
    case FieldKind::Int:
      return "a whole number";
    case FieldKind::Float:
      return "a number";
    case FieldKind::String:
      return "a string";
    case FieldKind::Vec3:
      return "a vector";
    case FieldKind::Object:
      return "an object reference";
    case FieldKind::Component:
      return "a component reference";
    case FieldKind::Sprite:
      return "a sprite name";
    case FieldKind::Template:
      return "a template name";
    case FieldKind::Json:
      return "a structured value";
  }
  return "a value";
}

// The case numbers are positions in the variant of Value, so adding or moving an alternative there
// means renumbering here.
static const char* value_kind(const Value& v) {
  switch (v.v.index()) {
    case 0:
      return "nothing";
    case 1:
      return "a boolean";
    case 2:
      return "a whole number";
    case 3:
      return "a number";
    case 4:
      return "a string";
    case 5:
      return "a vector";
    case 6:
      return "an object reference";
    case 7:
      return "a component reference";
    case 8:
      return "a sprite name";
    case 9:
      return "a template";
    case 10:
      return "a structured value";
    case 11:
      return "a list";
  }
  return "a value";
}

std::string conversion_error(FieldKind expected, const Value& got) {
  return std::string("expected ") + kind_name(expected) + ", got " + value_kind(got);
}

std::string component_type_error(const char* wanted, const Ref<Component>& got) {
  // Reads through got, so the caller must have ruled out an empty handle first.
  return std::string("expected a ") + wanted + ", got a " + got->type().name + " on " +
         got->object().path();
}

std::string FieldTraits<int32_t>::from(const Value& v, int32_t& out) {
  if (auto* i = v.as<int32_t>()) return out = *i, "";
  // A float is taken only if nothing is lost: 3.0 becomes 3, while 3.5 fails the floor test. The
  // bound keeps the cast in range, and NaN fails the equality.
  if (auto* f = v.as<float>(); f && std::floor(*f) == *f && std::fabs(*f) < 2147483648.0f)
    return out = static_cast<int32_t>(*f), "";
  return conversion_error(kind, v);
}

std::string FieldTraits<float>::from(const Value& v, float& out) {
  if (auto* f = v.as<float>()) return out = *f, "";
  if (auto* i = v.as<int32_t>()) return out = static_cast<float>(*i), "";
  return conversion_error(kind, v);
}

const FieldInfo* TypeInfo::field(std::string_view field_name) const {
  for (const auto& f : fields)
    if (f.name == field_name) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view op_name) const {
  for (const auto& o : operations)
    if (o.name == op_name) return &o;
  return nullptr;
}

// A second description of the same name takes the old one's slot, which frees the old one;
// pointers got from find() or all() before that no longer hold.
void TypeRegistry::add_info(std::unique_ptr<TypeInfo> info) {
  for (auto& existing : types_) {
    if (existing->name == info->name) {
      existing = std::move(info);
      return;
    }
  }
  types_.push_back(std::move(info));
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  for (const auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (const auto& t : types_) out.push_back(t.get());
  return out;
}

}  // namespace orbit
