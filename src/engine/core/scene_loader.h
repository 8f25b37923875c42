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
#include <memory>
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

// Scene files read and parsed once, for a program that builds the same scenes
// again and again (the records server's replays): the files are not read
// again, so a change to them is not seen. One per thread: not thread-safe.
class SceneFileCache {
 public:
  SceneFileCache();
  ~SceneFileCache();
  SceneFileCache(const SceneFileCache&) = delete;
  SceneFileCache& operator=(const SceneFileCache&) = delete;
  struct Files;
  Files& files() { return *files_; }

 private:
  std::unique_ptr<Files> files_;
};

// Builds the objects and templates of a scene file into scene; with a cache,
// every file is taken from it (and read into it the first time).
std::vector<SceneError> load_scene_file(Scene& scene, const std::filesystem::path& file,
                                        SceneFileCache* cache = nullptr);

// Builds a copy of a template as a new root of scene; nullptr when the
// template cannot be built (errors say why).
SceneObject* build_template(Scene& scene, const Template& t, std::vector<SceneError>& errors);

}  // namespace orbit
