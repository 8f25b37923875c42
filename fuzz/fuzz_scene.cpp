// Scene files: the fuzzer's bytes are a scene file beside the shipped scene
// folders (so its includes reach the real level files), loaded with every
// game type registered; a scene that loads runs one frame, which creates its
// Box2D bodies and steps the world once. A refused scene must say why and
// never reach Box2D with a value it asserts on.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/scene_catalog.h"
#include "engine/scene_loader.h"
#include "headless/headless_runtime.h"
#include "registry/game_types.h"
#include "scratch_dir.h"

namespace {

using orbit::fuzz::ScratchDir;

struct SceneTarget {
  ScratchDir dir{"scene"};
  std::filesystem::path file = dir.path() / "fuzz_scene.json";

  SceneTarget() {
    for (const auto& entry : std::filesystem::directory_iterator(ORBIT_SCENES_DIR))
      if (entry.is_directory())
        std::filesystem::create_directory_symlink(entry.path(),
                                                  dir.path() / entry.path().filename());
  }

  // A fresh runtime per input, so that a finding replays from its input
  // alone.
  std::unique_ptr<orbit::HeadlessRuntime> runtime() const {
    orbit::RuntimeOptions options;
    options.register_types = orbit::register_game_types;
    return std::make_unique<orbit::HeadlessRuntime>(std::move(options),
                                                    orbit::SceneCatalog::of({{"FuzzScene", file}}));
  }
};

SceneTarget& target() {
  static SceneTarget t;
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SceneTarget& t = target();
  t.dir.write(t.file.filename().string(), data, size);
  auto runtime = t.runtime();
  std::vector<orbit::SceneError> errors;
  if (runtime->game().load("FuzzScene", &errors)) {
    runtime->frame();
  } else {
    // Every refusal names at least the file it is about.
    for (const auto& e : errors)
      if (e.file.empty() || e.message.empty()) std::abort();
  }
  return 0;
}
