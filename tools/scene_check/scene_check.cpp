// Every scene of scenes/build.json, loaded in a headless runtime.
#include "scene_check/scene_check.h"

#include <ostream>
#include <set>
#include <string>

#include "headless/headless_runtime.h"

namespace orbit {

// Loads the catalog's scenes one after another in a single headless runtime and adds up the
// faults, which decide the exit status. A scene that fails to load does not stop the check, so one
// pass covers the whole list.
int check_scenes(const std::filesystem::path& scenes_dir,
                 const std::function<void(TypeRegistry&)>& register_types, std::ostream& out,
                 std::ostream& err) {
  RuntimeOptions options;
  options.scenes_dir = scenes_dir;
  options.register_types = register_types;
  std::string error;
  auto runtime = HeadlessRuntime::create(std::move(options), error);
  if (!runtime) {
    err << "check: " << error << "\n";
    return 2;
  }

  const auto& entries = runtime->game().catalog().entries();
  const auto build_file = (scenes_dir / "build.json").string();
  size_t faults = 0;
  std::set<std::string> names;
  for (const auto& entry : entries) {
    // A second entry of the same name could never be loaded.
    if (!names.insert(entry.name).second) {
      out << build_file << ": scene '" << entry.name << "' is listed twice\n";
      ++faults;
      continue;
    }
    std::vector<SceneError> errors;
    if (runtime->game().load(entry.name, &errors)) continue;
    for (const auto& e : errors) out << e.to_string() << "\n";
    // A load that fails without giving a reason still counts as one fault; otherwise the check
    // could end with 0 despite it.
    faults += errors.empty() ? 1 : errors.size();
    if (errors.empty()) out << entry.file.string() << ": the scene did not load\n";
  }
  err << "check: " << entries.size() << " scene" << (entries.size() == 1 ? "" : "s") << ", "
      << faults << " fault" << (faults == 1 ? "" : "s") << "\n";
  return faults == 0 ? 0 : 1;
}

}  // namespace orbit
