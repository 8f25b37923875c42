// Builds scene files and templates into a scene; see scene_loader.h.
//
// Two passes: the first creates every object and component and sets the
// plain field values; the second resolves references by path, once every
// object of the file (or template) exists. Components wake last.
#include "engine/scene_loader.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/file_read.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "memory/world_arena.h"

namespace orbit {

using nlohmann::json;

// Turns scene JSON into live objects and gathers faults as SceneError entries, so one load can
// report many. A file is read and parsed, through the cache if one is given, and a Builder walks
// its lists, creating objects and queueing references, active flags and components to wake.
// load_scene_file then resolves, validates, applies the flags, trial-builds the templates with
// Builders of their own, and wakes last. build_template runs a Builder over one stored template to
// make a copy, whose root is where its relative paths start.
std::string SceneError::to_string() const {
  std::string out = file;
  if (!object_path.empty()) out += ": " + object_path;
  if (!field.empty()) out += ": " + field;
  return out + ": " + message;
}

namespace {

// Scene files are tens of kilobytes; anything near this is not one.
constexpr size_t kMaxSceneFileBytes = size_t(16) << 20;

// The whole file at once (the parser reads a stream a character at a
// time); false with `why` when it is missing or not one a scene can be.
bool read_scene_text(const std::filesystem::path& path, std::string& text, std::string& why) {
  // Only the absent case gets its wording here; the other two failures keep whatever read_file
  // left in `why`.
  switch (read_file(path, text, why, kMaxSceneFileBytes)) {
    case ReadOutcome::read:
      return true;
    case ReadOutcome::absent:
      why = "not found";
      return false;
    case ReadOutcome::unreadable:
    case ReadOutcome::too_large:
      return false;
  }
  return false;
}

// The cast to unsigned char keeps the hash the same where plain char is signed: byte 0xE9 would
// otherwise widen to -23 and flip the upper 56 bits too. The multiplication is meant to wrap at 64
// bits. Empty text gives the starting value.
uint64_t fnv1a(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace

// A file as read: its parsed document, or why it is none.
struct ParsedFile {
  // Three outcomes share this struct: not found, with the reason in `unread`; found with a `fault`
  // and no usable document; found with `fault` empty and `doc` filled. Callers test them in that
  // order before touching `doc`.
  bool found = false;
  std::string unread;  // why it was not read: "not found", not a regular file...
  std::string fault;   // not valid JSON: ...
  json doc;
  uint64_t hash = 0;
};

// Keyed by the path's text, so two spellings of one path make two entries. The values are shared
// and const, so a load can hold a document while others read the same one.
struct SceneFileCache::Files {
  std::map<std::string, std::shared_ptr<const ParsedFile>> by_path;
};

namespace {

// Does not throw for bad JSON: the reason lands in the result. The hash is taken over the raw
// text, so a change of spacing alone changes it.
std::shared_ptr<const ParsedFile> parse_file(const std::filesystem::path& path) {
  auto parsed = std::make_shared<ParsedFile>();
  std::string text;
  if (!read_scene_text(path, text, parsed->unread)) return parsed;
  parsed->found = true;
  parsed->hash = fnv1a(text);
  try {
    parsed->doc = json::parse(text);
  } catch (const json::exception& e) {  // also a number past a double's range
    parsed->fault = std::string("not valid JSON: ") + e.what();
  }
  return parsed;
}

// Asks the cache before the disk, so the answer agrees with what cached_file will hand out for
// that path, even if the file has since appeared or gone.
bool present(const std::filesystem::path& path, SceneFileCache* cache) {
  if (cache) {
    const auto it = cache->files().by_path.find(path.string());
    if (it != cache->files().by_path.end()) return it->second->found;
  }
  return std::filesystem::exists(path);
}

// Failures are kept as well: a path that was not found, or did not parse, gives that same result
// for as long as the cache holds it.
std::shared_ptr<const ParsedFile> cached_file(const std::filesystem::path& path,
                                              SceneFileCache* cache) {
  if (!cache) return parse_file(path);
  const auto it = cache->files().by_path.find(path.string());
  if (it != cache->files().by_path.end()) return it->second;
  // The cache outlives the world a load may run in (memory/world_arena.h).
  const memory::ArenaPause heap;
  // The map node, its key and the parsed document are all allocated after the pause begins; moving
  // this above it would leave cache memory in the arena.
  auto& slot = cache->files().by_path[path.string()];
  slot = parse_file(path);
  return slot;
}

// The keys a scene file may carry beside its objects and templates: its name,
// and "generated_by", the note a generated file opens with to say what wrote
// it (the loader reads nothing from it).
std::vector<std::string> top_level_faults(const json& doc) {
  std::vector<std::string> faults;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.key() == "generated_by") {
      if (!it.value().is_string()) faults.push_back("\"generated_by\" must be a text");
    } else if (it.key() != "objects" && it.key() != "templates" && it.key() != "name") {
      faults.push_back("unknown key '" + it.key() + "'");
    }
  }
  return faults;
}

// A reference field waiting for resolve(). The JSON value is copied because an included file's
// document can be freed as soon as its include ends. The component pointer is raw, so the
// component must stay alive until resolve() has run.
struct PendingRef {
  Component* component;
  const FieldInfo* field;
  json value;
  std::string file;
  std::string object_path;
};

// Holds the state of one load or one template copy. The calls go build, resolve, validate if
// wanted, apply_active_flags, wake; a fault is appended to the error list and the work goes on
// with the next field or object.
class Builder {
 public:
  Builder(Scene& scene, std::vector<SceneError>& errors, SceneFileCache* cache = nullptr)
      : scene_(scene), errors_(errors), cache_(cache) {}

  void build_objects(const json& list, const std::filesystem::path& file, SceneObject* parent,
                     std::vector<SceneObject*>* made) {
    if (!list.is_array()) return error(file, parent, "", "\"objects\" must be a list");
    for (const auto& entry : list) {
      // An include is expanded in place: its objects get the same parent and take the position the
      // include entry had in the list.
      if (entry.is_object() && entry.contains("include")) {
        include(entry, file, parent, made);
      } else {
        SceneObject* o = build_object(entry, file, parent);
        if (o && made) made->push_back(o);
      }
    }
  }

  void include(const json& entry, const std::filesystem::path& file, SceneObject* parent,
               std::vector<SceneObject*>* made) {
    if (!entry["include"].is_string() || entry.size() != 1)
      return error(file, parent, "", "an include is {\"include\": \"file.json\"} alone");
    // Paths are relative to the including file's folder. From scenes/main.json,
    // "../shared/ui.json" becomes shared/ui.json; normalising makes different spellings of one
    // target match in including_ and in the cache.
    const auto target =
        (file.parent_path() / entry["include"].get<std::string>()).lexically_normal();
    if (including_.count(target.string()))
      return error(file, parent, "", "include '" + target.string() + "' includes itself");
    if (!present(target, cache_))
      return error(file, parent, "",
                   "include '" + entry["include"].get<std::string>() + "' not found");
    const auto parsed = read(target, file, parent);
    if (!parsed) return;
    const json& doc = parsed->doc;
    including_.insert(target.string());
    read_templates(doc, target);
    if (doc.contains("objects")) build_objects(doc["objects"], target, parent, made);
    // The set holds just the includes now open, so a file that includes itself is refused while
    // two sibling entries may include the same file one after the other.
    including_.erase(target.string());
  }

  // The file's document (kept alive by the result), or nullptr with the
  // fault reported.
  std::shared_ptr<const ParsedFile> read(const std::filesystem::path& path,
                                         const std::filesystem::path& from, SceneObject* parent) {
    auto parsed = cached_file(path, cache_);
    // A file that cannot be read is blamed on the file that includes it; faults in the content are
    // blamed on the file itself.
    if (!parsed->found) {
      error(from, parent, "", "include '" + path.string() + "' " + parsed->unread);
      return nullptr;
    }
    if (!parsed->fault.empty()) {
      error(path, nullptr, "", parsed->fault);
      return nullptr;
    }
    // Counted at each include, whether the document came from the cache or the disk, so the
    // scene's content hash does not depend on a cache being used.
    scene_.add_content_file(parsed->hash);
    if (!parsed->doc.is_object()) {
      error(path, nullptr, "", "a scene file is a JSON object with \"objects\" and \"templates\"");
      return nullptr;
    }
    for (const std::string& fault : top_level_faults(parsed->doc)) error(path, nullptr, "", fault);
    return parsed;
  }

  void read_templates(const json& doc, const std::filesystem::path& file) {
    if (!doc.contains("templates")) return;
    const json& t = doc["templates"];
    if (!t.is_object()) return error(file, nullptr, "", "\"templates\" must map names to objects");
    for (auto it = t.begin(); it != t.end(); ++it) {
      auto tpl = std::make_shared<Template>();
      tpl->name = it.key();
      tpl->source = it.value();
      tpl->file = file.string();
      // Kept here too, besides the scene's own list, so that load_scene_file can trial-build the
      // templates of this file and its includes once the scene's objects exist.
      templates_.push_back(tpl);
      scene_.add_template(std::move(tpl));
    }
  }

  // Returns nullptr only before anything is created, so a refusal leaves nothing behind. After
  // create_object, a bad key is reported and the object is kept, which lets its remaining keys,
  // components and children be checked in the same load.
  SceneObject* build_object(const json& j, const std::filesystem::path& file, SceneObject* parent) {
    if (!j.is_object()) {
      error(file, parent, "", "an object must be a JSON object");
      return nullptr;
    }
    const json name = j.value("name", json());
    if (!name.is_string() || name.get<std::string>().empty()) {
      error(file, parent, "", "an object needs a \"name\"");
      return nullptr;
    }
    // Paths are split at '/', so an object with one in its name could not be reached by a
    // reference.
    if (name.get<std::string>().find('/') != std::string::npos) {
      error(file, parent, "", "object name '" + name.get<std::string>() + "' contains '/'");
      return nullptr;
    }
    SceneObject& o = scene_.create_object(name.get<std::string>(), parent);
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const json& v = it.value();
      // Components and children are built after this loop, so a component is added to an object
      // that already has its tag and pose, whatever the order of the keys.
      if (key == "name" || key == "components" || key == "children") continue;
      if (key == "tag") {
        if (v.is_string())
          o.set_tag(v.get<std::string>());
        else
          error(file, &o, "tag", "expected a string");
      } else if (key == "active") {
        // Only noted here; apply_active_flags() sets it once references are resolved.
        if (v.is_boolean())
          active_flags_.push_back({&o, v.get<bool>()});
        else
          error(file, &o, "active", "expected true or false");
      } else if (key == "position") {
        Vec3 p;
        if (auto err = vec3(v, p, -kWorldLimit, kWorldLimit); err.empty())
          o.transform().set_local_position(p);
        else
          error(file, &o, "position", err);
      } else if (key == "rotation") {
        // The bounds span all finite floats, so only a value that overflows to infinity is
        // refused.
        float degrees = 0;
        if (!v.is_number())
          error(file, &o, "rotation", "expected degrees about z");
        else if (auto err = number(v, std::numeric_limits<float>::lowest(),
                                   std::numeric_limits<float>::max(), degrees);
                 !err.empty())
          error(file, &o, "rotation", err);
        else
          o.transform().set_local_rotation(Quat::from_z_degrees(degrees));
      } else if (key == "scale") {
        float s = 0;
        Vec3 xyz;
        // One number scales all axes: 2 gives {2, 2, 2}. A list of two leaves z at 1, so [2, 3]
        // gives {2, 3, 1}; the default of 0 that positions use would flatten the object.
        if (v.is_number()) {
          if (auto err = number(v, -kWorldLimit, kWorldLimit, s); err.empty())
            o.transform().set_local_scale({s, s, s});
          else
            error(file, &o, "scale", err);
        } else if (auto err = vec3(v, xyz, -kWorldLimit, kWorldLimit, 1); err.empty()) {
          o.transform().set_local_scale(xyz);
        } else {
          // The shared message does not mention that a plain number is accepted here, so it is
          // swapped for one that does. The comparison is by text, since err is a std::string.
          error(file, &o, "scale", err == kNotVector ? "expected a number or [x, y, z]" : err);
        }
      } else {
        error(file, &o, "", "unknown key '" + key + "'");
      }
    }
    if (j.contains("components")) {
      const json& comps = j["components"];
      if (!comps.is_array())
        error(file, &o, "components", "expected a list");
      else
        for (const auto& c : comps) build_component(c, file, o);
    }
    if (j.contains("children")) build_objects(j["children"], file, &o, nullptr);
    return &o;
  }

  void build_component(const json& j, const std::filesystem::path& file, SceneObject& o) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
      return error(file, &o, "", "a component needs a \"type\"");
    const std::string type_name = j["type"].get<std::string>();
    const TypeInfo* type = scene_.types().find(type_name);
    if (!type) return error(file, &o, type_name, "unknown component type '" + type_name + "'");
    Component& c = o.add_component(*type);
    // Appended in creation order, a parent's components before its children's, and validate() and
    // wake() follow that order.
    made_.push_back(&c);
    component_files_[&c] = file.string();
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "type") continue;
      const std::string where = type_name + "." + it.key();
      if (it.key() == "enabled") {
        if (it.value().is_boolean())
          c.set_enabled(it.value().get<bool>());
        else
          error(file, &o, where, "expected true or false");
        continue;
      }
      const FieldInfo* f = type->field(it.key());
      if (!f) {
        error(file, &o, where, "unknown field");
        continue;
      }
      // Refused even though the type knows the name: the field is private, is a property or has no
      // setter.
      if (f->is_private || f->is_property || !f->set) {
        error(file, &o, where, "is not a field a scene file may set");
        continue;
      }
      // The target may be further down the file or in a later include, so the raw value is queued
      // with the object's path for messages.
      if (f->kind == FieldKind::Object || f->kind == FieldKind::Component ||
          f->kind == FieldKind::Template) {
        pending_.push_back({&c, f, it.value(), file.string(), o.path()});
        continue;
      }
      Value value;
      if (auto err = plain_value(*f, it.value(), value); !err.empty()) {
        error(file, &o, where, err);
        continue;
      }
      // The setter can still turn down a value that passed the kind and range checks; its text is
      // reported as it stands.
      if (auto err = f->set(c, value); !err.empty()) error(file, &o, where, err);
    }
  }

  // Resolves every pending reference; `root` is the template root that "."
  // paths start from (nullptr outside templates).
  void resolve(SceneObject* root) {
    for (auto& p : pending_) {
      const std::string where = p.component->type().name + "." + p.field->name;
      Value value;
      std::string err;
      // A list stops at its first bad entry and the field is then left unset, not half filled.
      // With ["A", null, "B"] and no object B, the error reads "entry 2: reference 'B' not found";
      // the null is a valid empty entry.
      if (p.field->is_array) {
        if (!p.value.is_array()) {
          err = "expected a list";
        } else {
          ValueList list;
          for (size_t i = 0; i < p.value.size() && err.empty(); ++i) {
            Value item;
            err = reference(*p.field, p.value[i], root, item);
            if (!err.empty()) err = "entry " + std::to_string(i) + ": " + err;
            list.push_back(std::move(item));
          }
          value = std::move(list);
        }
      } else {
        err = reference(*p.field, p.value, root, value);
      }
      if (err.empty()) err = p.field->set(*p.component, value);
      if (!err.empty()) errors_.push_back({p.file, p.object_path, where, err});
    }
    pending_.clear();
  }

  void apply_active_flags() {
    for (auto& [o, active] : active_flags_) o->set_active(active);
    active_flags_.clear();
  }

  // Needs resolve() to have run, so that components are checked with their references in place.
  void validate() {
    for (Component* c : made_)
      if (auto err = c->validate(); !err.empty())
        errors_.push_back({file_of(*c), c->object().path(), c->type().name, err});
  }

  void wake() {
    for (Component* c : made_) c->awake();
    made_.clear();
  }

  std::string file_of(const Component& c) const {
    auto it = component_files_.find(&c);
    return it == component_files_.end() ? std::string() : it->second;
  }

 private:
  static constexpr const char* kNotVector = "expected [x, y] or [x, y, z]";

  // A JSON number as the float a field holds. The conversion is where a
  // double beyond a float's range (-1e+308) becomes an infinity, so the
  // check comes after it.
  static std::string number(const json& v, float min, float max, float& out) {
    const float f = v.get<float>();
    // 1e39 is a valid JSON number but becomes infinity as a float. The bounds below are inclusive,
    // and `out` is untouched on failure.
    if (!std::isfinite(f)) return v.dump() + " is beyond the range of a float";
    if (f < min || f > max)
      return v.dump() + " is outside " + shortest(min) + " to " + shortest(max);
    out = f;
    return "";
  }

  // Six significant digits are enough for a message: the float nearest 0.02 prints as 0.02, not
  // 0.0199999996.
  static std::string shortest(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
    return text;
  }

  // Takes two or three numbers, z falling back to default_z. `out` is written only when all of
  // them pass; otherwise the error names the axis, as in "y: 1e+40 is beyond the range of a
  // float".
  static std::string vec3(const json& v, Vec3& out, float min, float max, float default_z = 0) {
    if (!v.is_array() || v.size() < 2 || v.size() > 3) return kNotVector;
    for (const auto& x : v)
      if (!x.is_number()) return kNotVector;
    float xyz[3] = {0, 0, default_z};
    static const char* const names[] = {"x", "y", "z"};
    for (size_t i = 0; i < v.size(); ++i)
      if (auto err = number(v[i], min, max, xyz[i]); !err.empty()) return names[i] + (": " + err);
    out = {xyz[0], xyz[1], xyz[2]};
    return "";
  }

  static std::string plain_one(const FieldInfo& f, const json& v, Value& out) {
    switch (f.kind) {
      case FieldKind::Bool:
        if (!v.is_boolean()) return "expected true or false";
        out = v.get<bool>();
        return "";
      case FieldKind::Int:
        // Goes by how the number is written: 3.0 is parsed as a floating value and refused, 3 is
        // accepted.
        if (!v.is_number_integer()) return "expected a whole number";
        // Unsigned first: a number past INT64_MAX would wrap as a signed read.
        if ((v.is_number_unsigned() && v.get<uint64_t>() > INT32_MAX) ||
            (!v.is_number_unsigned() &&
             (v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)))
          return v.dump() + " is out of range for a whole number";
        out = static_cast<int32_t>(v.get<int64_t>());
        return "";
      case FieldKind::Float: {
        if (!v.is_number()) return "expected a number";
        float x = 0;
        if (auto err = number(v, f.min, f.max, x); !err.empty()) return err;
        out = x;
        return "";
      }
      case FieldKind::String:
        if (!v.is_string()) return "expected a string";
        out = v.get<std::string>();
        return "";
      case FieldKind::Vec3: {
        Vec3 x;
        if (auto err = vec3(v, x, f.min, f.max); !err.empty()) return err;
        out = x;
        return "";
      }
      case FieldKind::Sprite:
        // The comma expression stores an empty sprite name and then returns the empty string that
        // means success.
        if (v.is_null()) return out = SpriteName{}, "";
        if (!v.is_string()) return "expected a sprite name";
        out = SpriteName{v.get<std::string>()};
        return "";
      case FieldKind::Json:
        out = v;
        return "";
      default:
        return "internal: not a plain field";
    }
  }

  // A Json field takes its value whole, so a list there is the value itself and is not split into
  // entries. For other array fields the first bad entry ends the work: [1, "x"] for floats gives
  // "entry 1: expected a number".
  static std::string plain_value(const FieldInfo& f, const json& v, Value& out) {
    if (f.kind == FieldKind::Json || !f.is_array) return plain_one(f, v, out);
    if (!v.is_array()) return "expected a list";
    ValueList list;
    for (size_t i = 0; i < v.size(); ++i) {
      Value item;
      if (auto err = plain_one(f, v[i], item); !err.empty())
        return "entry " + std::to_string(i) + ": " + err;
      list.push_back(std::move(item));
    }
    out = std::move(list);
    return "";
  }

  // "." is the root itself and "./a/b" steps from it to child a, then to a's child b; a missing
  // child ends the walk with nullptr. Other paths are looked up in the whole scene, so a template
  // may also point at scene objects.
  SceneObject* object_at(std::string_view path, SceneObject* root) const {
    if (path == ".") return root;
    if (path.substr(0, 2) == "./") {
      if (!root) return nullptr;
      SceneObject* current = root;
      path.remove_prefix(2);
      while (current && !path.empty()) {
        const size_t slash = path.find('/');
        current = current->find_child(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
      }
      return current;
    }
    return scene_.find_path(path);
  }

  std::string reference(const FieldInfo& f, const json& v, SceneObject* root, Value& out) const {
    if (v.is_null()) return out = Value(), "";
    if (!v.is_string()) return "expected a path (or null)";
    const std::string path = v.get<std::string>();
    if (f.kind == FieldKind::Template) {
      TemplateRef t = scene_.template_ref(path);
      if (!t) return "template '" + path + "' not found";
      out = t;
      return "";
    }
    // Tested before the lookup so that a relative path in a scene file gets its own message
    // instead of "not found".
    if ((path == "." || path.rfind("./", 0) == 0) && !root)
      return "'" + path + "': relative paths are for templates";
    SceneObject* target = object_at(path, root);
    if (!target) return "reference '" + path + "' not found";
    if (f.kind == FieldKind::Object) {
      out = Ref<SceneObject>(target);
      return "";
    }
    // A component reference names the object; take the first component on it
    // that the field accepts.
    for (const auto& c : target->components()) {
      // A field without an accepts test takes the first component on the object, whatever its
      // type.
      if (f.accepts && !f.accepts(*c)) continue;
      out = Ref<Component>(c.get());
      return "";
    }
    return "no " + (f.component_type.empty() ? std::string("component") : f.component_type) +
           " on '" + path + "'";
  }

  void error(const std::filesystem::path& file, SceneObject* o, std::string field,
             std::string msg) {
    errors_.push_back({file.string(), o ? o->path() : "", std::move(field), std::move(msg)});
  }

 public:
  std::vector<std::shared_ptr<Template>> templates_;

 private:
  Scene& scene_;
  std::vector<SceneError>& errors_;
  SceneFileCache* cache_ = nullptr;
  std::vector<PendingRef> pending_;
  std::vector<std::pair<SceneObject*, bool>> active_flags_;
  std::vector<Component*> made_;
  // Remembers the file each component came from, since one Builder spans a scene file and its
  // includes and validate() must name the right one.
  std::map<const Component*, std::string> component_files_;
  std::set<std::string> including_;
};

}  // namespace
}  // namespace orbit

namespace orbit {

// Constructor and destructor are defined where Files is complete, because unique_ptr needs the
// full type to delete it.
SceneFileCache::SceneFileCache() : files_(std::make_unique<Files>()) {}
SceneFileCache::~SceneFileCache() = default;

// An unreadable, unparsable or non-object file returns early with nothing built. Other faults do
// not stop the load: the objects that could be built are still woken, and the caller learns of the
// faults from the returned list.
std::vector<SceneError> load_scene_file(Scene& scene, const std::filesystem::path& file,
                                        SceneFileCache* cache) {
  std::vector<SceneError> errors;
  Builder b(scene, errors, cache);
  const auto parsed = cached_file(file, cache);
  if (!parsed->found) {
    errors.push_back({file.string(), "", "", "scene file " + parsed->unread});
    return errors;
  }
  if (!parsed->fault.empty()) {
    errors.push_back({file.string(), "", "", parsed->fault});
    return errors;
  }
  scene.add_content_file(parsed->hash);
  const json& doc = parsed->doc;
  if (!doc.is_object()) {
    errors.push_back({file.string(), "", "", "a scene file is a JSON object"});
    return errors;
  }
  for (std::string& fault : top_level_faults(doc))
    errors.push_back({file.string(), "", "", std::move(fault)});
  b.read_templates(doc, file);
  if (doc.contains("objects")) b.build_objects(doc["objects"], file, nullptr, nullptr);
  // With no root, "." and "./" paths in the scene's own objects are reported as errors.
  b.resolve(nullptr);
  b.validate();
  b.apply_active_flags();

  // Every template is built once, unwoken, so that its faults are reported
  // at load rather than at the first copy.
  for (const auto& t : b.templates_) {
    // Each trial gets its own error list, so its entries can be prefixed, and its own Builder, so
    // the list being looped over does not grow. It runs after the scene's objects are built, so
    // references to them resolve.
    std::vector<SceneError> template_errors;
    Builder check(scene, template_errors);
    if (SceneObject* root = check.build_object(t->source, t->file, nullptr)) {
      check.resolve(root);
      check.validate();
      // From here `check` holds pointers to destroyed components, so nothing may be called on it
      // afterwards; its active flags and wake-ups are dropped unused.
      scene.discard_unwoken(*root);
    }
    for (auto& e : template_errors) {
      e.object_path = "template " + t->name + (e.object_path.empty() ? "" : ": " + e.object_path);
      errors.push_back(std::move(e));
    }
  }
  // Runs after the trial copies are discarded, so no awake can find one of them.
  b.wake();
  return errors;
}

// Returns nullptr only when the root itself could not be built. Other faults go to `errors` while
// the copy is still woken and returned, so a caller has to look at both. validate() is not run
// here; templates read by load_scene_file went through it in their trial build.
SceneObject* build_template(Scene& scene, const Template& t, std::vector<SceneError>& errors) {
  Builder b(scene, errors);
  SceneObject* root = b.build_object(t.source, t.file, nullptr);
  if (!root) return nullptr;
  b.resolve(root);
  b.apply_active_flags();
  b.wake();
  return root;
}

}  // namespace orbit
