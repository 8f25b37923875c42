// Reads the build's list of scenes.
#include "engine/scene_catalog.h"

#include <nlohmann/json.hpp>

#include "engine/file_read.h"

namespace orbit {

// Loads the ordered scene list and answers lookups by name. Opening stops at the first fault with
// one message and returns no partial catalog; an empty list counts as a fault, so an opened
// catalog has a first entry. Lookup is linear, so the earlier of two equal names wins.
std::optional<SceneCatalog> SceneCatalog::open(const std::filesystem::path& scenes_dir,
                                               std::string& error) {
  const auto file = scenes_dir / "build.json";
  std::string text, why;
  if (read_file(file, text, why, size_t(1) << 20) != ReadOutcome::read) {
    error = file.string() + ": cannot be read" + (why.empty() ? "" : " (it " + why + ")");
    return std::nullopt;
  }
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // test catches.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("scenes") ||
      !doc["scenes"].is_array() || doc["scenes"].empty()) {
    error = file.string() + ": expected {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}";
    return std::nullopt;
  }
  SceneCatalog catalog;
  catalog.dir_ = scenes_dir;
  for (const auto& entry : doc["scenes"]) {
    // A missing key reads as null and fails the string test like a wrong type; is_object must come
    // first, because value() throws on anything else.
    if (!entry.is_object() || !entry.value("name", nlohmann::json()).is_string() ||
        !entry.value("file", nlohmann::json()).is_string()) {
      error = file.string() + ": every scene needs a \"name\" and a \"file\"";
      return std::nullopt;
    }
    catalog.entries_.push_back(
        {entry["name"].get<std::string>(), scenes_dir / entry["file"].get<std::string>()});
  }
  return catalog;
}

SceneCatalog SceneCatalog::of(std::vector<SceneEntry> entries) {
  SceneCatalog catalog;
  catalog.entries_ = std::move(entries);
  if (!catalog.entries_.empty()) catalog.dir_ = catalog.entries_.front().file.parent_path();
  return catalog;
}

const SceneEntry* SceneCatalog::find(std::string_view name) const {
  for (const auto& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

}  // namespace orbit
