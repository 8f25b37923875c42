// VALUE-PATH evaluation; see value_path.h.
//
// Each step turns one place into the next; a value's write-back is built
// from its parent's, so `Hero.position.x` writes the whole position back
// and `list[2]` the whole list, through the same reflected setter a scene
// file uses.
#include "headless/scenario/value_path.h"

#include <charconv>
#include <cmath>

#include "engine/components/audio_source.h"
#include "engine/physics.h"
#include "engine/scene.h"

namespace orbit::scenario {

namespace {

using Writer = std::function<std::string(const Value&)>;

// Depth-first, parent before children, so of several objects with one name the earliest in tree
// order wins. A removed object is passed over, but its children are still searched. The const_cast
// lets the walk go over const references and still return an object the caller can change.
SceneObject* first_named(const SceneObject& o, std::string_view name) {
  if (o.name() == name && !o.removed()) return const_cast<SceneObject*>(&o);
  for (size_t i = 0; i < o.child_count(); ++i)
    if (SceneObject* found = first_named(o.child(i), name)) return found;
  return nullptr;
}

// absent: the PATH is well formed but names nothing right now.
SceneObject* find(Scene& scene, std::string_view path, std::string& error, bool& absent) {
  absent = false;
  // An unknown type name leaves `absent` false, because no later state of the scene could make the
  // path valid. A known type that nothing carries sets it, and evaluate() can then read the bare
  // path as none.
  if (path.substr(0, 1) == "@") {
    const std::string_view type = path.substr(1);
    if (!scene.types().find(type)) {
      error = "no component type '" + std::string(type) + "'";
      return nullptr;
    }
    if (SceneObject* o = scene.find_with_component(type)) return o;
    absent = true;
    error = "no active object carries a " + std::string(type);
    return nullptr;
  }
  if (path.find('/') != std::string_view::npos) {
    if (SceneObject* o = scene.find_path(path)) return o;
    absent = true;
    error = "no object '" + std::string(path) + "'";
    return nullptr;
  }
  // The walk over the roots is a fallback. It tests only removed(), so it can still find an object
  // that scene.find() did not return.
  if (SceneObject* o = scene.find(path)) return o;
  for (const auto& root : scene.roots())
    if (SceneObject* o = first_named(*root, path)) return o;
  absent = true;
  error = "no object named '" + std::string(path) + "'";
  return nullptr;
}

// Wraps a typed setter as a Writer. The Value is converted first, and a failed conversion returns
// its message before `apply` runs, so a value of the wrong type changes nothing. An empty string
// means success, as in every Writer here.
template <class T>
Writer typed_writer(std::function<std::string(const T&)> apply) {
  return [apply](const Value& v) {
    T x{};
    if (auto err = FieldTraits<T>::from(v, x); !err.empty()) return err;
    return apply(x);
  };
}

// A place built without a writer is read-only: assign() refuses it, and places derived from it by
// step() or index() get no writer either. `field` is kept so convert() can ask which components a
// reference accepts.
Place value_place(Value v, Writer write = {}, const FieldInfo* field = nullptr) {
  Place p;
  p.kind = Place::Kind::Value;
  p.value = std::move(v);
  p.write = std::move(write);
  p.field = field;
  return p;
}

Place object_place(SceneObject& o) {
  Place p;
  p.kind = Place::Kind::Object;
  p.object = &o;
  return p;
}

// Sets the owning object as well. step() needs it to go from a component to its siblings or to the
// object's properties, and format() prints its path.
Place component_place(Component& c) {
  Place p;
  p.kind = Place::Kind::Component;
  p.component = &c;
  p.object = &c.object();
  return p;
}

// The built-in properties of an object; false when `name` is none of them.
bool object_property(SceneObject& o, const std::string& name, Place& out) {
  // The writers below outlive this call and hold this raw pointer, so a Place may be written only
  // while its object still exists.
  SceneObject* obj = &o;
  if (name == "active") {
    out = value_place(obj->active_self(), typed_writer<bool>([obj](const bool& b) {
                        obj->set_active(b);
                        return std::string();
                      }));
  } else if (name == "name") {
    out = value_place(obj->name(), typed_writer<std::string>([obj](const std::string& s) {
                        // find() reads any path with a '/' as a route through the hierarchy, so an
                        // object with one in its own name could not be looked up by that name.
                        if (s.empty() || s.find('/') != std::string::npos)
                          return std::string("a name is not empty and has no '/'");
                        obj->set_name(s);
                        return std::string();
                      }));
  } else if (name == "tag") {
    out = value_place(obj->tag(), typed_writer<std::string>([obj](const std::string& s) {
                        obj->set_tag(s);
                        return std::string();
                      }));
  } else if (name == "parent") {
    out = value_place(Ref<SceneObject>(obj->parent()),
                      typed_writer<Ref<SceneObject>>([obj](const Ref<SceneObject>& r) {
                        // `none` arrives as a null reference, skips the loop check and reaches
                        // set_parent() as null. The check keeps the hierarchy a tree: with A/B in
                        // the scene, setting A's parent to B is refused.
                        SceneObject* p = r.get();
                        if (p && (p == obj || obj->is_ancestor_of(*p)))
                          return "cannot put " + obj->path() + " under itself";
                        obj->set_parent(p);
                        return std::string();
                      }));
  } else if (name == "position") {
    out = value_place(obj->transform().position(), typed_writer<Vec3>([obj](const Vec3& v) {
                        obj->transform().set_position(v);
                        return std::string();
                      }));
  } else if (name == "rotation") {
    // Rotation is exposed as one number, degrees about z. Writing it replaces the whole rotation
    // with one built from that angle alone.
    out = value_place(obj->transform().rotation().z_degrees(),
                      typed_writer<float>([obj](const float& deg) {
                        obj->transform().set_rotation(Quat::from_z_degrees(deg));
                        return std::string();
                      }));
  } else if (name == "scale") {
    out = value_place(obj->transform().local_scale(), typed_writer<Vec3>([obj](const Vec3& v) {
                        obj->transform().set_local_scale(v);
                        return std::string();
                      }));
  } else if (name == "child_count") {
    // No writer, so the count is read-only. The cast gives it the whole-number type that holds()
    // and format_value() recognise.
    out = value_place(static_cast<int32_t>(obj->child_count()));
  } else {
    return false;
  }
  return true;
}

// Engine properties whose write must go through the component, not the
// bare field: a sound's volume is clamped and reaches the output, a body's
// new mass reaches Box2D, a sound is played or stopped by its state.
Writer engine_writer(Component& c, const FieldInfo& f) {
  // An empty result means the field needs no special route, and field_place() then falls back to
  // the reflected setter.
  if (auto* a = dynamic_cast<AudioSource*>(&c)) {
    if (f.name == "volume")
      return typed_writer<float>([a](const float& v) {
        a->set_volume(v);
        return std::string();
      });
    if (f.name == "playing")
      return typed_writer<bool>([a](const bool& on) {
        on ? a->play() : a->stop();
        return std::string();
      });
  }
  if (auto* b = dynamic_cast<RigidBody2D*>(&c); b && f.name == "mass") {
    const FieldInfo* field = &f;
    return [b, field](const Value& v) {
      // The field must be set before refresh_mass(), which would otherwise work from the old mass.
      // A refused value returns here, so nothing is refreshed after a failed write.
      if (auto err = field->set(*b, v); !err.empty()) return err;
      b->refresh_mass();
      return std::string();
    };
  }
  return {};
}

// The engine writer takes precedence over the field's own setter. A field with neither gets an
// empty writer and is read-only. The result is always true, so step() can return it directly.
bool field_place(Component& c, const FieldInfo& f, Place& out) {
  Writer write = engine_writer(c, f);
  if (!write && f.set) {
    Component* comp = &c;
    const FieldInfo* field = &f;
    write = [comp, field](const Value& v) { return field->set(*comp, v); };
  }
  out = value_place(f.get(c), std::move(write), &f);
  return true;
}

// Indexed by the variant's position, so the entries must stay in the order of Value's
// alternatives. A new alternative needs its text at the same position, or messages name the wrong
// kind or the read runs past the array.
const char* value_kind(const Value& v) {
  static const char* const kKinds[] = {"nothing",  "a boolean",  "a whole number",  "a number",
                                       "text",     "a vector",   "an object",       "a component",
                                       "a sprite", "a template", "structured data", "a list"};
  return kKinds[v.v.index()];
}

// `before` is the path up to this step, for messages.
bool step(Scene& scene, Place& p, const std::string& name, const std::string& before,
          std::string& error) {
  // A value is resolved first. A reference is followed to its object or component and falls
  // through to the lookups below, while a vector coordinate or a list length is final and returns
  // here.
  if (p.kind == Place::Kind::Value) {
    if (auto* object = p.value.as<Ref<SceneObject>>()) {
      if (!*object) return error = before + " is none", false;
      p = object_place(*object->get());
    } else if (auto* component = p.value.as<Ref<Component>>()) {
      if (!*component) return error = before + " is none", false;
      p = component_place(*component->get());
    } else if (auto* v = p.value.as<Vec3>(); v && (name == "x" || name == "y" || name == "z")) {
      // Copied because `v` points into p.value, which is replaced below. The writer changes one
      // axis of this copy and passes the whole vector up: with (1, 2, 3), writing 5 to `.y` sends
      // (1, 5, 3). The other two coordinates are those read at evaluation, so evaluate again
      // before each write.
      const Vec3 vec = *v;
      const int axis = name == "x" ? 0 : name == "y" ? 1 : 2;
      Writer parent = p.write;
      Writer write;
      if (parent)
        write = typed_writer<float>([vec, axis, parent](const float& f) {
          Vec3 w = vec;
          (axis == 0 ? w.x : axis == 1 ? w.y : w.z) = f;
          return parent(Value(w));
        });
      p = value_place(axis == 0 ? vec.x : axis == 1 ? vec.y : vec.z, std::move(write));
      return true;
    } else if (auto* list = p.value.as<ValueList>(); list && name == "length") {
      p = value_place(static_cast<int32_t>(list->size()));
      return true;
    } else {
      error = before + " (" + value_kind(p.value) + ") has no '" + name + "'";
      return false;
    }
  }

  if (p.kind == Place::Kind::Component) {
    Component& c = *p.component;
    // A component's own field comes first, so it hides a component type or object property of the
    // same name.
    if (const FieldInfo* f = c.type().field(name)) return field_place(c, *f, p);
  }
  SceneObject& o = *p.object;
  // A registered type name is tried before the built-in properties, and if the object lacks that
  // component the step fails without trying them. The message adds the object's full path only
  // when it differs from what the script wrote, as with an "@ClassName" start.
  if (scene.types().find(name)) {
    Component* c = o.get(name);
    if (!c)
      return error = before + (before == o.path() ? "" : " (" + o.path() + ")") + " has no " + name,
             false;
    p = component_place(*c);
    return true;
  }
  // Leaves `p` untouched when it returns false, so the messages below can still read its kind and
  // component.
  if (object_property(o, name, p)) return true;
  if (p.kind == Place::Kind::Component)
    error = before + " (a " + p.component->type().name + ") has no field '" + name + "'";
  else
    error = before + " has no component or property '" + name + "'";
  return false;
}

// Indices count from zero, so a list of length 3 takes 0 to 2. As with vector coordinates, the
// entry's writer holds a copy of the whole list, replaces one entry and hands the list to the
// parent's writer. Nested indices chain the same way, each level rebuilding the one above.
bool index(Place& p, size_t i, const std::string& where, std::string& error) {
  const ValueList* list = p.kind == Place::Kind::Value ? p.value.as<ValueList>() : nullptr;
  if (!list) return error = where + " is not a list", false;
  if (i >= list->size())
    return error = where + "[" + std::to_string(i) + "] is past the end (length " +
                   std::to_string(list->size()) + ")",
           false;
  Writer parent = p.write;
  Writer write;
  if (parent)
    write = [all = *list, i, parent](const Value& v) {
      ValueList changed = all;
      changed[i] = v;
      return parent(Value(std::move(changed)));
    };
  // Taken out before `p` is assigned, since `list` points into the value being replaced. The field
  // is passed on so that an entry in a list of component references is still checked against what
  // the field accepts.
  Value entry = (*list)[i];
  p = value_place(std::move(entry), std::move(write), p.field);
  return true;
}

// An object or component place exists by definition, so it is never none. An unset reference, an
// empty sprite name and an empty template count as none; an empty string does not, since it is
// still text.
bool is_none(const Place& p) {
  if (p.kind != Place::Kind::Value) return false;
  const Value& v = p.value;
  if (v.is_none()) return true;
  if (auto* r = v.as<Ref<SceneObject>>()) return !*r;
  if (auto* r = v.as<Ref<Component>>()) return !*r;
  if (auto* s = v.as<SpriteName>()) return s->name.empty();
  if (auto* t = v.as<TemplateRef>()) return !*t;
  return false;
}

std::string literal_error(const char* expected, const Literal& l) {
  return std::string("expected ") + expected + ", got " + l.source;
}

// The literal as the value the place holds now would have it.
std::string convert(Scene& scene, const Place& place, const Literal& l, Value& out) {
  // The type comes from the current value, not from the literal, so a place keeps its type across
  // writes.
  const Value& current = place.value;
  const bool none = l.kind == Literal::Kind::None;
  const bool text = l.kind == Literal::Kind::String;
  if (current.as<bool>()) {
    if (l.kind != Literal::Kind::Bool) return literal_error("true or false", l);
    out = l.boolean;
  } else if (current.as<int32_t>()) {
    // Judged by value, not spelling: 3.0 is accepted and 2.5 is refused. The range test has to
    // come before the cast, because converting a double that does not fit into int32_t is
    // undefined.
    if (l.kind != Literal::Kind::Number || std::floor(l.number) != l.number ||
        l.number < INT32_MIN || l.number > INT32_MAX)
      return literal_error("a whole number", l);
    out = static_cast<int32_t>(l.number);
  } else if (current.as<float>()) {
    if (l.kind != Literal::Kind::Number) return literal_error("a number", l);
    out = static_cast<float>(l.number);
  } else if (current.as<std::string>()) {
    if (!text) return literal_error("a \"string\"", l);
    out = l.text;
  } else if (current.as<SpriteName>()) {
    if (!text && !none) return literal_error("a sprite name or none", l);
    // `none` relies on l.text being empty, since an empty sprite name is what is_none() takes for
    // none.
    out = SpriteName{l.text};
  } else if (current.as<TemplateRef>()) {
    if (none) return out = TemplateRef{}, "";
    if (!text) return literal_error("a template name or none", l);
    TemplateRef t = scene.template_ref(l.text);
    if (!t) return "no template '" + l.text + "'";
    out = t;
  } else if (current.as<Ref<SceneObject>>() || current.as<Ref<Component>>()) {
    const bool wants_object = current.as<Ref<SceneObject>>() != nullptr;
    if (none) {
      out = wants_object ? Value(Ref<SceneObject>()) : Value(Ref<Component>());
      return "";
    }
    if (!text) return literal_error("a \"PATH\" or none", l);
    std::string error;
    bool absent = false;
    // A reference must point at something that exists now, so `absent` is ignored and either kind
    // of failure is returned as an error.
    SceneObject* target = find(scene, l.text, error, absent);
    if (!target) return error;
    if (wants_object) return out = Ref<SceneObject>(target), "";
    // The script names an object, not a component, so the first component the field accepts is
    // taken. Without an `accepts` test, that is simply the object's first component.
    for (const auto& c : target->components()) {
      if (place.field && place.field->accepts && !place.field->accepts(*c)) continue;
      return out = Ref<Component>(c.get()), "";
    }
    return target->path() + " carries no " +
           (place.field && !place.field->component_type.empty() ? place.field->component_type
                                                                : std::string("component"));
  } else if (current.as<Vec3>()) {
    return "a vector is set one coordinate at a time (.x, .y, .z)";
  } else if (current.as<ValueList>()) {
    return "a list is set one entry at a time ([i])";
  } else {
    return std::string(value_kind(current)) + " cannot be set from a script";
  }
  return "";
}

}  // namespace

// Drops the `absent` distinction: a malformed path and a missing object both give null, with the
// reason in `error`.
SceneObject* find_object(Scene& scene, std::string_view path, std::string& error) {
  bool absent = false;
  return find(scene, path, error, absent);
}

bool evaluate(Scene& scene, const ValuePath& path, Place& out, std::string& error) {
  bool absent = false;
  SceneObject* o = find(scene, path.object, error, absent);
  if (!o) {
    // Only a bare path may name something missing. `Boss` then evaluates to none, so a script can
    // check that an object is gone, while `Boss.active` fails because there is nothing to step
    // into. An unknown "@" type fails either way.
    if (!absent || !path.steps.empty()) return false;
    error.clear();
    out = value_place(Value());
    return true;
  }
  out = object_place(*o);
  std::string where = path.object;
  // `where` grows with each step taken, so a message names the exact part that failed, such as
  // `Hero.items[2]`. On failure `out` may be left partway along the path and must not be used.
  for (const Step& s : path.steps) {
    if (!step(scene, out, s.name, where, error)) return false;
    where.append(".").append(s.name);
    for (size_t i : s.indices) {
      if (!index(out, i, where, error)) return false;
      where.append("[").append(std::to_string(i)).append("]");
    }
  }
  return true;
}

std::string assign(Scene& scene, const Place& place, const Literal& literal) {
  if (place.kind != Place::Kind::Value)
    return "an object or component cannot be set: name one of its fields";
  // Tested before the missing writer, because the place of an absent object also has none and
  // "read-only" would mislead.
  if (place.value.is_none()) return "there is nothing there to set";
  if (!place.write) return "it is read-only";
  Value v;
  if (auto err = convert(scene, place, literal, v); !err.empty()) return err;
  return place.write(v);
}

std::string format_float(float f) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

std::string format_value(const Value& value) {
  const Value& v = value;
  if (auto* b = v.as<bool>()) return *b ? "true" : "false";
  if (auto* i = v.as<int32_t>()) return std::to_string(*i);
  if (auto* f = v.as<float>()) return format_float(*f);
  if (auto* s = v.as<std::string>()) return *s;
  if (auto* x = v.as<Vec3>())
    return "(" + format_float(x->x) + ", " + format_float(x->y) + ", " + format_float(x->z) + ")";
  if (auto* r = v.as<Ref<SceneObject>>()) return *r ? r->get()->path() : "none";
  if (auto* r = v.as<Ref<Component>>()) return *r ? r->get()->object().path() : "none";
  if (auto* s = v.as<SpriteName>()) return s->name.empty() ? "none" : s->name;
  if (auto* t = v.as<TemplateRef>()) return *t ? t->name() : "none";
  // Compact, on one line. The replace handler puts a substitute character in place of invalid
  // UTF-8, where the default would throw.
  if (auto* j = v.as<nlohmann::json>())
    return j->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (auto* list = v.as<ValueList>()) {
    std::string out = "[";
    for (size_t i = 0; i < list->size(); ++i) out += (i ? ", " : "") + format_value((*list)[i]);
    return out + "]";
  }
  return "none";
}

std::string format(const Place& place) {
  switch (place.kind) {
    case Place::Kind::Object:
    case Place::Kind::Component:
      return place.object->path();
    case Place::Kind::Value:
      break;
  }
  return format_value(place.value);
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Escapes just the two characters the script language can escape, so the result reads back as
    // a string literal.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Quotes top-level text so that a message tells the text "5" from the number 5. Strings inside a
// list stay bare.
std::string format_actual(const Place& place) {
  if (place.kind == Place::Kind::Value)
    if (auto* s = place.value.as<std::string>()) return quote(*s);
  return format(place);
}

bool holds(const Place& place, CompareOp op, const Literal& literal) {
  if (literal.kind == Literal::Kind::Number) {
    double a = 0;
    double b = literal.number;
    const Value* v = place.kind == Place::Kind::Value ? &place.value : nullptr;
    if (auto* i = v ? v->as<int32_t>() : nullptr) {
      a = *i;
    } else if (auto* f = v ? v->as<float>() : nullptr) {
      a = *f;
      // An exact comparison is with the literal as a float would hold it.
      if (op != CompareOp::Near) b = static_cast<float>(literal.number);
    } else {
      // Anything that is not a number differs from every number, so only Ne holds; orderings and
      // Near are false.
      return op == CompareOp::Ne;
    }
    switch (op) {
      case CompareOp::Eq:
        return a == b;
      case CompareOp::Ne:
        return a != b;
      case CompareOp::Lt:
        return a < b;
      case CompareOp::Le:
        return a <= b;
      case CompareOp::Gt:
        return a > b;
      case CompareOp::Ge:
        return a >= b;
      case CompareOp::Near:
        // The tolerance is absolute, whatever the size of the values: 0.50005 is near 0.5, 0.5002
        // is not.
        return std::fabs(a - b) <= 1e-4;
    }
    return false;
  }

  bool equal = false;
  const Value* v = place.kind == Place::Kind::Value ? &place.value : nullptr;
  switch (literal.kind) {
    case Literal::Kind::Bool: {
      auto* b = v ? v->as<bool>() : nullptr;
      equal = b && *b == literal.boolean;
      break;
    }
    case Literal::Kind::None:
      equal = is_none(place);
      break;
    case Literal::Kind::String:
      // Text is compared directly. Booleans, numbers and none never equal a string, even if they
      // print alike, so true is not "true". The rest compare by printed form: a reference by its
      // object's path, a sprite or template by name.
      if (auto* s = v ? v->as<std::string>() : nullptr)
        equal = *s == literal.text;
      else if (v && (v->as<bool>() || v->as<int32_t>() || v->as<float>() || v->is_none()))
        equal = false;
      else
        equal = format(place) == literal.text;
      break;
    case Literal::Kind::Number:
      break;
  }
  switch (op) {
    case CompareOp::Eq:
    case CompareOp::Near:
      return equal;
    case CompareOp::Ne:
      return !equal;
    // Without a number there is no order, so Lt, Le, Gt and Ge are all false, even between equal
    // values.
    default:
      return false;
  }
}

}  // namespace orbit::scenario
