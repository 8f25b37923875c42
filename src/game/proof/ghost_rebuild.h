// The ghost of someone else's run, rebuilt off the frame: the run's taps are
// played again in a game of its own (run_replay.h), which shares nothing
// mutable with the player's, and the hero's pose track it records is handed
// back. On a thread of its own where there are threads; in the browser
// build, which has none, a slice of frames at each poll, so no frame of the
// player's waits for a whole run.
//
// Main thread only: create, poll once a frame, destroy (which stops the
// replay at its next slice and waits for it).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/scene_catalog.h"
#include "level/ghost_file.h"
#include "records/run_field.h"

namespace orbit {
class TypeRegistry;
}

namespace orbit::proof {

class GhostRebuild {
 public:
  struct Outcome {
    std::optional<ghost::Run> ghost;  // none: `why` says what failed
    std::string why;
  };

  // The replay uses the scenes of `catalog` and the types of `types`, which
  // must outlive this.
  GhostRebuild(SceneCatalog catalog, const TypeRegistry& types, records::Run run);
  ~GhostRebuild();
  GhostRebuild(const GhostRebuild&) = delete;
  GhostRebuild& operator=(const GhostRebuild&) = delete;

  // Nothing while the replay goes on; then its outcome, at every call.
  std::optional<Outcome> poll();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orbit::proof
