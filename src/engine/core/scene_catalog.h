// The scenes of the build, by name, in build order: the first one is the
// start scene. Read from scenes/build.json: {"scenes": [{"name", "file"}]}.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbit {

struct SceneEntry {
  std::string name;
  std::filesystem::path file;
};

class SceneCatalog {
 public:
  // Reads the catalog; on failure returns nullopt and sets error.
  static std::optional<SceneCatalog> open(const std::filesystem::path& scenes_dir,
                                          std::string& error);
  // A catalog over an explicit list (tests, tools); the first is the start.
  static SceneCatalog of(std::vector<SceneEntry> entries);
  const SceneEntry* find(std::string_view name) const;
  const SceneEntry& start() const { return entries_.front(); }
  const std::vector<SceneEntry>& entries() const { return entries_; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::vector<SceneEntry> entries_;
};

}  // namespace orbit
