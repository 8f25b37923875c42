// Scene files: JSON descriptions of objects, their components and field
// values, templates and includes, built into a Scene.
//
// A file holds {"objects": [...], "templates": {...}}, optionally a "name" and,
// when a tool wrote it, a first key "generated_by" naming that tool (a text the
// loader ignores); an object is
//   {"name", "tag", "active", "position": [x, y, z], "rotation": degrees,
//    "scale": [x, y, z] or s, "components": [{"type": T, field: value...}],
//    "children": [...]}
// and any entry of "objects" or "children" may be {"include": "file.json"},
// which splices in that file's objects (and merges its templates); include
// paths are relative to the including file. References are paths of names
// from a root ("Levels/Level_3/planet_2"); inside a template "." is the
// template's own root and "./a/b" a path below it. A component reference
// names the object that carries the component.
//
// Building never throws and never stops at the first fault: every error
// names the file, the object path and the field, and says what is wrong.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orbit {

class Scene;
class SceneObject;
struct Template;

struct SceneError {
  std::string file;
  std::string object_path;
  std::string field;
  std::string message;
  // "file: object/path: Component.field: message"
  std::string to_string() const;
};

// Builds the objects and templates of a scene file into scene.
std::vector<SceneError> load_scene_file(Scene& scene, const std::filesystem::path& file);

// Builds a copy of a template as a new root of scene; nullptr when the
// template cannot be built (errors say why).
SceneObject* build_template(Scene& scene, const Template& t, std::vector<SceneError>& errors);

}  // namespace orbit
