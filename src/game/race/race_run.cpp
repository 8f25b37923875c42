// The start of a raced run's rebuild; see race_run.h.
#include "race/race_run.h"

#include "engine/scene.h"
#include "engine/services.h"

namespace orbit::race {

// Compares mode and content hash before any replay work is set up. Both races treat a null result
// as a run from another version and tell the player so, whichever check failed.
std::unique_ptr<proof::GhostRebuild> rebuild_ghost(const Scene& scene, Services& services,
                                                   const records::Run& run, records::RunMode mode) {
  const SceneCatalog* catalog = services.director ? services.director->scene_catalog() : nullptr;
  if (run.mode != mode || run.content != scene.content_hash() || !catalog || !services.types)
    return nullptr;
  return std::make_unique<proof::GhostRebuild>(*catalog, *services.types, run);
}

}  // namespace orbit::race
