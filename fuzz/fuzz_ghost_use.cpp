// A ghost file as the level scene uses it: the fuzzer's bytes, resealed
// with their own sum (ghost_reseal.h), are the ghost file of level index 1
// in the settings folder. A run starts, so the scene's level_ghost reads
// the file and, if it takes it, flies the ghost: at the run's first frame,
// its middle, its last, and past the most frames a file can hold. One
// frame is drawn offscreen with the ghost in it. Whatever the file holds,
// nothing crashes, and a ghost the reader took has only finite poses on
// screen.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backends/offscreen/offscreen.h"
#include "content/art/sprite_library.h"
#include "engine/scene.h"
#include "ghost_reseal.h"
#include "level/ghost_file.h"
#include "level/level_ghost.h"
#include "scratch_dir.h"
#include "solver/level_run.h"

namespace {

constexpr int32_t kLevel = 1;

const orbit::SpriteLibrary& library() {
  static const orbit::SpriteLibrary lib(orbit::kArtSeed);
  return lib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static orbit::fuzz::ScratchDir dir("ghost_use");
  const std::string bytes =
      orbit::fuzz::resealed_ghost(std::string(reinterpret_cast<const char*>(data), size));
  orbit::ghost::Run run;
  std::string why;
  // Most inputs are refused here; the scene would only say the same.
  if (!orbit::ghost::decode(bytes, kLevel, run, why)) return 0;
  dir.write(orbit::ghost::file_name(kLevel), reinterpret_cast<const uint8_t*>(bytes.data()),
            bytes.size());

  orbit::solver::LevelRun level({ORBIT_SCENES_DIR, kLevel, orbit::solver::kReplaySeed}, dir.path());
  if (!level.ok()) std::abort();
  level.frame();
  orbit::Scene& scene = level.runtime().scene();
  orbit::SceneObject* holder = scene.find_path("Ghost");
  orbit::level_ghost* ghost = holder ? holder->get<orbit::level_ghost>() : nullptr;
  if (!ghost || !ghost->best() || !(*ghost->best() == run)) std::abort();
  const auto poses = static_cast<int32_t>(run.poses.size());
  for (const int32_t at : {poses / 2, poses - 1, static_cast<int32_t>(orbit::ghost::kMaxFrames)}) {
    ghost->run_frame = std::max(at, 0);
    level.frame();
    const orbit::Vec3 p = scene.find_path("Ghost/look")->transform().position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
  }
  orbit::Image image;
  if (!orbit::render_offscreen(scene, library(), 108, 192, image, why)) std::abort();
  return 0;
}
