// Plays a record's run (records/run_field.h) again in the game itself, with
// no window, sound, network or stored settings of the player's, and reads
// the time or score the game counts at the run's last frame: the proof the
// records server asks of a record, and, with the hero's pose in every frame
// of the run's last start, the ghost a player races.
//
// One replayer keeps its scene catalog, its scene files parsed and services
// between runs. A run starts from its scene as the load leaves it: a level's
// scene is built once, in a world arena (memory/world_arena.h), and its
// world's bytes kept as they are right after the load; every later run of
// that level starts by copying them back, so it costs its own frames and
// that copy, not a scene build. An endless run (its planets come from the
// run's seed at the load), and every run where no arena can be had (the
// browser build), builds its scene afresh. Both starts give the same bits.
// The component types are the caller's (the game's whole registration,
// registry/game_types.h), only read.
// A replayer is used by one thread at a time; each worker has its own.
//
// A replay is replay() in one call, or begin(), step() as often as wanted
// and finish(), for a caller that spreads its frames over time.
#pragma once

#include <cstdint>
#include <filesystem>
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

struct Replayed {
  records::RunMode mode = records::RunMode::level;
  int32_t level = 0;  // the level won at the last frame
  float time = 0;     // its time, as the controller counted it
  int32_t score = 0;  // endless: planets counted at the last frame
  int64_t frames = 0;
  // With Track::ghost: the hero's drawn pose in every frame from the last
  // press of the start control (a level's: from that run's start to its
  // win, as the level's own ghost records it), and the taps in those frames.
  std::optional<ghost::Run> ghost;
};

enum class Track { none, ghost };

// How a level run's start is had: from the kept world of its level, or by a
// scene build for every run (what the browser build always does).
enum class Start { restore, build };

class RunReplayer {
 public:
  // `world_bytes` bounds the world arena: a world that outgrows it is given
  // up, and every level builds its scene per run from then on.
  static constexpr size_t kWorldBytes = size_t(64) << 20;
  static std::unique_ptr<RunReplayer> create(const std::filesystem::path& scenes_dir,
                                             const TypeRegistry& types, std::string& error,
                                             Start start = Start::restore,
                                             size_t world_bytes = kWorldBytes);
  static std::unique_ptr<RunReplayer> create(SceneCatalog catalog, const TypeRegistry& types,
                                             Start start = Start::restore,
                                             size_t world_bytes = kWorldBytes);
  ~RunReplayer();
  RunReplayer(const RunReplayer&) = delete;
  RunReplayer& operator=(const RunReplayer&) = delete;

  // nullopt, with `why` one line a player could be shown, when the run was
  // made on other content, presses a control that was not on screen, or
  // does not end as a record at its last frame (no win there, for a level).
  std::optional<Replayed> replay(const records::Run& run, std::string& why,
                                 Track track = Track::none);

  // The same replay in parts: begin() builds the run's scene (false, with
  // `why`, when it cannot be replayed here at all); step() plays up to
  // `frames` more and says whether the run is over (played to its end or
  // refused on the way); finish() plays what is left and gives the outcome.
  // A begin() drops the replay in progress.
  bool begin(const records::Run& run, std::string& why, Track track = Track::none);
  bool step(int32_t frames);
  std::optional<Replayed> finish(std::string& why);

  // The content hash of a mode's scene as this replayer builds it.
  std::optional<uint64_t> content_hash(records::RunMode mode, std::string& why);

  // The state hash (engine/state_hash.h) of the replay's scene as it stands
  // after the frames played so far, with the next number its generator
  // would draw; nullopt with no replay begun.
  std::optional<uint64_t> state_hash();

  // Of a replayer that keeps its levels' worlds: the bytes its world arena
  // holds, and those of every level's kept copy together (0 without).
  size_t world_bytes() const;
  size_t kept_bytes() const;

 private:
  struct State;
  struct Replay;
  explicit RunReplayer(std::unique_ptr<State> state);
  bool start_level(Replay& r, std::string& why);
  std::unique_ptr<State> state_;
};

}  // namespace orbit::proof
