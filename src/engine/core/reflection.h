// Reflection: each component type describes its fields and public operations
// once, in `static void describe(Reflector<T>&)`. The scene loader, button
// bindings, delayed calls by name and scenario scripts all go through that
// description; nothing else in the engine knows a field by its name.
//
// Values cross the reflection boundary as `Value`, a small variant. Arrays
// are lists of Values. Private fields are described too (scenario scripts may
// read and write them) but scene files may not set them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"
#include "engine/scene_object.h"

namespace orbit {

// Builds type-erased descriptions of components, so that code holding only a Component and a name
// can read, write and call its members. TypeRegistry::add() creates a TypeInfo, lets the type's
// describe() fill it through a Reflector, and then stores it. Each registered member becomes a
// FieldInfo or OperationInfo whose lambdas cast the Component back to its real type. Between them,
// FieldTraits turns C++ values into Value and back, and the small templates before Reflector work
// out the list flag, component type name and acceptance test at compile time.
class Component;
class SceneObject;
struct Template;

// A sprite of the generated art library, by recipe name.
struct SpriteName {
  std::string name;
  bool operator==(const SpriteName&) const = default;
};

// An object template of the scene; `instantiate` copies it.
struct TemplateRef {
  // Shared ownership keeps a template alive while a reference to it remains, even after the scene
  // has replaced it under the same name. Equality compares this pointer, not the contents.
  std::shared_ptr<const Template> target;
  bool operator==(const TemplateRef&) const = default;
  explicit operator bool() const { return target != nullptr; }
  const std::string& name() const;
};

// An unordered set of weak handles without duplicates, such as the bodies
// inside a gravity field. Membership is by identity, so removing a body that
// has been destroyed still works.
template <class T>
class RefSet {
 public:
  // True only if the handle was not yet in the set.
  bool insert(const Ref<T>& r) { return set_.insert(r).second; }
  bool erase(const Ref<T>& r) { return set_.erase(r) > 0; }
  bool contains(const Ref<T>& r) const { return set_.count(r) > 0; }
  // Handles of destroyed targets still count, because the set drops entries only through erase()
  // and clear().
  size_t size() const { return set_.size(); }
  bool empty() const { return set_.empty(); }
  void clear() { set_.clear(); }
  auto begin() const { return set_.begin(); }
  auto end() const { return set_.end(); }

 private:
  std::unordered_set<Ref<T>> set_;
};

// There is no kind for a list: a list field carries the kind of its entries and sets is_array. The
// numbering differs from the variant in Value, where position 0 is the empty state.
enum class FieldKind { Bool, Int, Float, String, Vec3, Object, Component, Sprite, Template, Json };
const char* kind_name(FieldKind kind);

struct Value;
using ValueList = std::vector<Value>;

struct Value {
  // The order matters, since value_kind() switches on the position. Component references are
  // stored as Ref<Component> whatever their real type.
  std::variant<std::monostate, bool, int32_t, float, std::string, Vec3, Ref<SceneObject>,
               Ref<Component>, SpriteName, TemplateRef, nlohmann::json, ValueList>
      v;

  Value() = default;
  // The constraint keeps this template from taking over copies and moves of Value itself, which
  // would otherwise be forwarded into the variant.
  template <class X, class = std::enable_if_t<!std::is_same_v<std::decay_t<X>, Value>>>
  Value(X&& x) : v(std::forward<X>(x)) {}

  template <class X>
  const X* as() const {
    // An exact match on the held alternative, without conversion: a Value holding int32_t gives
    // null for as<float>(). The pointer leads into this Value and ends with it.
    return std::get_if<X>(&v);
  }
  bool is_none() const { return std::holds_alternative<std::monostate>(v); }
};

struct FieldInfo {
  std::string name;
  // For a list this is the kind of one entry.
  FieldKind kind = FieldKind::Int;
  bool is_array = false;
  bool is_private = false;
  // A built-in property of an engine component (text, playing, velocity...):
  // readable and writable by scripts, but not a stored field of a scene file.
  bool is_property = false;
  // For component references: the component type the target must have, and
  // a test that a component is of it (or derived from it).
  std::string component_type;
  // Null for plain kinds such as numbers and strings, so test it before calling.
  bool (*accepts)(const Component&) = nullptr;
  std::function<Value(const Component&)> get;
  // Returns an empty string on success, else what was wrong with the value.
  std::function<std::string(Component&, const Value&)> set;
};

struct OperationInfo {
  std::string name;
  bool takes_int = false;
  // Takes a number in both forms; an operation with takes_int false ignores it.
  std::function<void(Component&, int32_t)> call;
};

// Pointers returned by field() and operation() lead into the vectors below, so these must not grow
// once such pointers are held.
struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;

  const FieldInfo* field(std::string_view field_name) const;
  const OperationInfo* operation(std::string_view op_name) const;
};

// Converts between a C++ field type and Value. Specialised per supported type.
template <class F, class = void>
struct FieldTraits;

std::string conversion_error(FieldKind expected, const Value& got);

template <>
struct FieldTraits<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static Value to(const bool& b) { return b; }
  static std::string from(const Value& v, bool& out) {
    // The comma expression assigns first and then yields the empty string that means success. On a
    // mismatch out keeps its old value, a rule the other specialisations follow too.
    if (auto* b = v.as<bool>()) return out = *b, "";
    return conversion_error(kind, v);
  }
};

template <>
struct FieldTraits<int32_t> {
  static constexpr FieldKind kind = FieldKind::Int;
  static Value to(const int32_t& i) { return i; }
  static std::string from(const Value& v, int32_t& out);
};

template <>
struct FieldTraits<float> {
  static constexpr FieldKind kind = FieldKind::Float;
  static Value to(const float& f) { return f; }
  static std::string from(const Value& v, float& out);
};

template <>
struct FieldTraits<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static Value to(const std::string& s) { return s; }
  static std::string from(const Value& v, std::string& out) {
    if (auto* s = v.as<std::string>()) return out = *s, "";
    return conversion_error(kind, v);
  }
};

template <>
struct FieldTraits<Vec3> {
  static constexpr FieldKind kind = FieldKind::Vec3;
  static Value to(const Vec3& x) { return x; }
  static std::string from(const Value& v, Vec3& out) {
    if (auto* x = v.as<Vec3>()) return out = *x, "";
    return conversion_error(kind, v);
  }
};

template <>
struct FieldTraits<SpriteName> {
  static constexpr FieldKind kind = FieldKind::Sprite;
  static Value to(const SpriteName& s) { return s; }
  // A plain string is accepted as a sprite name, and an empty Value clears the field.
  static std::string from(const Value& v, SpriteName& out) {
    if (auto* s = v.as<SpriteName>()) return out = *s, "";
    if (auto* s = v.as<std::string>()) return out = SpriteName{*s}, "";
    if (v.is_none()) return out = {}, "";
    return conversion_error(kind, v);
  }
};

template <>
struct FieldTraits<TemplateRef> {
  static constexpr FieldKind kind = FieldKind::Template;
  static Value to(const TemplateRef& t) { return t; }
  // A plain string is refused, so a template name has to be resolved to a TemplateRef before it
  // gets here.
  static std::string from(const Value& v, TemplateRef& out) {
    if (auto* t = v.as<TemplateRef>()) return out = *t, "";
    if (v.is_none()) return out = {}, "";
    return conversion_error(kind, v);
  }
};

template <>
struct FieldTraits<nlohmann::json> {
  static constexpr FieldKind kind = FieldKind::Json;
  static Value to(const nlohmann::json& j) { return j; }
  static std::string from(const Value& v, nlohmann::json& out) {
    if (auto* j = v.as<nlohmann::json>()) return out = *j, "";
    return conversion_error(kind, v);
  }
};

template <>
struct FieldTraits<Ref<SceneObject>> {
  static constexpr FieldKind kind = FieldKind::Object;
  static Value to(const Ref<SceneObject>& r) { return r; }
  static std::string from(const Value& v, Ref<SceneObject>& out) {
    if (auto* r = v.as<Ref<SceneObject>>()) return out = *r, "";
    if (v.is_none()) return out = {}, "";
    return conversion_error(kind, v);
  }
};

std::string component_type_error(const char* wanted, const Ref<Component>& got);

template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static constexpr FieldKind kind = FieldKind::Component;
  // Widened to Ref<Component>, the one component handle that the variant can hold.
  static Value to(const Ref<T>& r) { return Ref<Component>(r); }
  static std::string from(const Value& v, Ref<T>& out) {
    if (v.is_none()) return out = {}, "";
    auto* r = v.as<Ref<Component>>();
    if (!r) return conversion_error(kind, v);
    // An empty handle clears the field. This has to come before the narrowing, because
    // component_type_error() below reads through the handle.
    if (!*r) return out = {}, "";
    // Comes out empty when the component is not a T, which is then reported with the names of both
    // types.
    Ref<T> narrowed = Ref<T>::from(*r);
    if (!narrowed) return component_type_error(T::type_name, *r);
    out = narrowed;
    return "";
  }
};

template <class E>
struct FieldTraits<std::vector<E>> {
  static constexpr FieldKind kind = FieldTraits<E>::kind;
  static Value to(const std::vector<E>& list) {
    ValueList out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(FieldTraits<E>::to(e));
    return out;
  }
  static std::string from(const Value& v, std::vector<E>& out) {
    auto* list = v.as<ValueList>();
    if (!list) return "expected a list";
    // Entries are converted into a separate vector, so one bad entry leaves the field as it was.
    // If the second of three fails, the text starts with "entry 1: ", counting from zero.
    std::vector<E> result(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
      if (auto err = FieldTraits<E>::from((*list)[i], result[i]); !err.empty())
        return "entry " + std::to_string(i) + ": " + err;
    }
    out = std::move(result);
    return "";
  }
};

template <class T>
struct FieldTraits<RefSet<T>> {
  static constexpr FieldKind kind = FieldKind::Component;
  static Value to(const RefSet<T>& set) {
    ValueList out;
    // The entries come in the hash set's iteration order, which is unspecified; callers must not
    // rely on it.
    for (const auto& r : set) out.push_back(Ref<Component>(r));
    return out;
  }
  // Converts by way of a vector, so entries get the same checks and messages as in a list field.
  // Duplicates collapse: a list of a, a, b leaves two members.
  static std::string from(const Value& v, RefSet<T>& out) {
    std::vector<Ref<T>> list;
    if (auto err = FieldTraits<std::vector<Ref<T>>>::from(v, list); !err.empty()) return err;
    // The old members go only after the whole list has converted.
    out.clear();
    for (auto& r : list) out.insert(r);
    return "";
  }
};

template <class X>
struct is_list : std::false_type {};
template <class E>
struct is_list<std::vector<E>> : std::true_type {};
template <class E>
struct is_list<RefSet<E>> : std::true_type {};

// Gives the type name that FieldInfo::component_type reports; the empty string means the field
// does not refer to components. A vector takes the answer of its element type.
template <class X>
struct component_type_of {
  static constexpr const char* name = "";
};
template <class E>
struct component_type_of<Ref<E>> {
  static constexpr const char* name = E::type_name;
};
template <class E>
struct component_type_of<std::vector<E>> : component_type_of<E> {};
template <class E>
struct component_type_of<RefSet<E>> {
  static constexpr const char* name = E::type_name;
};
// Overrides the general Ref case, which would ask SceneObject for a type_name.
template <>
struct component_type_of<Ref<SceneObject>> {
  static constexpr const char* name = "";
};
template <>
struct component_type_of<std::vector<Ref<SceneObject>>> {
  static constexpr const char* name = "";
};

template <class X>
struct component_acceptor {
  static constexpr bool (*value)(const Component&) = nullptr;
};
template <class E>
struct component_acceptor<Ref<E>> {
  // Uses dynamic_cast so that types derived from E pass as well. The constexpr branch keeps the
  // cast from being compiled for handles to things that are not components.
  static bool test(const Component& c) {
    if constexpr (std::is_base_of_v<Component, E>) {
      return dynamic_cast<const E*>(&c) != nullptr;
    } else {
      return false;
    }
  }
  // A plain function pointer is enough because the test captures nothing; E is fixed by the
  // template.
  static constexpr bool (*value)(const Component&) = &test;
};
template <class E>
struct component_acceptor<std::vector<E>> : component_acceptor<E> {};
template <class E>
struct component_acceptor<RefSet<E>> : component_acceptor<Ref<E>> {};

// Fills the TypeInfo it was given and returns itself from its registering methods, so that
// describe() can chain calls. It keeps only a reference, so the TypeInfo must outlive it. Names
// are not checked for repeats: lookups return the entry registered first.
template <class T>
class Reflector {
 public:
  explicit Reflector(TypeInfo& info) : info_(info) {}

  // A field set in the scene (public) or only at run time (private).
  template <class F, class C>
  Reflector& field(std::string name, F C::*member) {
    return add_field<F, C>(std::move(name), member, false);
  }
  template <class F, class C>
  Reflector& private_field(std::string name, F C::*member) {
    return add_field<F, C>(std::move(name), member, true);
  }

  // A built-in property with a getter and (optionally) a setter.
  template <class F>
  Reflector& property(std::string name, std::function<F(const T&)> getter,
                      std::function<void(T&, const F&)> setter = {}) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = FieldTraits<F>::kind;
    f.is_array = is_list<F>::value;
    f.is_property = true;
    f.component_type = component_type_of<F>::name;
    f.accepts = component_acceptor<F>::value;
    f.get = [getter](const Component& c) {
      // The cast to T is unchecked. Callers must pass a component of the described type, or of one
      // derived from it.
      return FieldTraits<F>::to(getter(static_cast<const T&>(c)));
    };
    if (setter) {
      f.set = [setter](Component& c, const Value& v) {
        // The value is converted into a local first, so the setter runs only with a value that
        // passed. F therefore needs a default constructor.
        F value{};
        if (auto err = FieldTraits<F>::from(v, value); !err.empty()) return err;
        setter(static_cast<T&>(c), value);
        return std::string();
      };
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  Reflector& operation(std::string name, void (T::*fn)()) {
    info_.operations.push_back(
        {std::move(name), false, [fn](Component& c, int32_t) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  Reflector& operation(std::string name, void (T::*fn)(int32_t)) {
    // Same name as the overload above; the type of the member function decides whether takes_int
    // is set.
    info_.operations.push_back({std::move(name), true, [fn](Component& c, int32_t arg) {
                                  (static_cast<T&>(c).*fn)(arg);
                                }});
    return *this;
  }

 private:
  template <class F, class C>
  Reflector& add_field(std::string name, F C::*member, bool is_private) {
    // C may be a base of T, because a pointer to an inherited member has the base as its class.
    static_assert(std::is_base_of_v<C, T>, "the field must belong to the described type");
    FieldInfo f;
    f.name = std::move(name);
    f.kind = FieldTraits<F>::kind;
    f.is_array = is_list<F>::value;
    f.is_private = is_private;
    f.component_type = component_type_of<F>::name;
    f.accepts = component_acceptor<F>::value;
    f.get = [member](const Component& c) {
      // Casts in two steps, first to T and then to C, since C may be a base of T that has no
      // relation to Component.
      return FieldTraits<F>::to(static_cast<const C&>(static_cast<const T&>(c)).*member);
    };
    f.set = [member](Component& c, const Value& v) {
      // Converts straight into the member. That is sound because a failed conversion leaves its
      // target alone.
      return FieldTraits<F>::from(v, static_cast<C&>(static_cast<T&>(c)).*member);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeInfo& info_;
};

// Every component type the scenes may name, engine and game alike.
class TypeRegistry {
 public:
  // T must offer type_name, a default constructor and a static describe(). The description reaches
  // the registry only after describe() has filled it.
  template <class T>
  void add() {
    auto info = std::make_unique<TypeInfo>();
    info->name = T::type_name;
    info->create = [] { return std::make_unique<T>(); };
    Reflector<T> r(*info);
    T::describe(r);
    add_info(std::move(info));
  }
  const TypeInfo* find(std::string_view name) const;
  std::vector<const TypeInfo*> all() const;

 private:
  void add_info(std::unique_ptr<TypeInfo> info);
  // Held by pointer so that a TypeInfo stays at its address while the vector grows.
  std::vector<std::unique_ptr<TypeInfo>> types_;
};

}  // namespace orbit
