// GhostRebuild; see ghost_rebuild.h.
#include "proof/ghost_rebuild.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "proof/run_replay.h"

namespace orbit::proof {
namespace {

// Frames played between two looks at the stop flag, and at each poll where
// there are no threads: a few milliseconds of a frame's time.
constexpr int32_t kSliceFrames = 240;

}  // namespace

struct GhostRebuild::State {
  State(SceneCatalog catalog, const TypeRegistry& types, records::Run r)
      // One run: there is no later run of its level to keep a world for.
      : replayer(RunReplayer::create(std::move(catalog), types, Start::build)), run(std::move(r)) {}

  // Plays up to one slice; true once the outcome is set.
  bool advance() {
    if (!begun) {
      begun = true;
      std::string why;
      if (!replayer->begin(run, why, Track::ghost)) return conclude({std::nullopt, why});
    }
    if (!replayer->step(kSliceFrames)) return false;
    std::string why;
    auto replayed = replayer->finish(why);
    if (!replayed) return conclude({std::nullopt, why});
    return conclude({std::move(replayed->ghost), ""});
  }

  bool conclude(Outcome o) {
    std::lock_guard lock(mutex);
    outcome = std::move(o);
    return true;
  }

  void work() {
    while (!stopping.load() && !advance()) {
    }
  }

  std::unique_ptr<RunReplayer> replayer;
  records::Run run;
  bool begun = false;
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::optional<Outcome> outcome;
  std::thread thread;
};

GhostRebuild::GhostRebuild(SceneCatalog catalog, const TypeRegistry& types, records::Run run)
    : state_(std::make_unique<State>(std::move(catalog), types, std::move(run))) {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  try {
    state_->thread = std::thread([s = state_.get()] { s->work(); });
  } catch (const std::system_error&) {
    // No thread to be had: poll plays the slices instead.
  }
#endif
}

GhostRebuild::~GhostRebuild() {
  state_->stopping.store(true);
  if (state_->thread.joinable()) state_->thread.join();
}

std::optional<GhostRebuild::Outcome> GhostRebuild::poll() {
  State& s = *state_;
  if (!s.thread.joinable()) {
    bool done = false;
    {
      std::lock_guard lock(s.mutex);
      done = s.outcome.has_value();
    }
    if (!done) s.advance();
  }
  std::lock_guard lock(s.mutex);
  return s.outcome;
}

}  // namespace orbit::proof
