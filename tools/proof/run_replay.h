// Plays a record's run (records/run_field.h) again in the game itself, with
// no window, sound, network or stored settings of the player's, and reads
// the time or score the game counts at the run's last frame: the proof the
// records server asks of a record.
//
// One replayer keeps its scene catalog, its scene files parsed, component
// types and services between runs, so a run costs its own frames and one
// build of its scene from those documents (the scene must be built afresh:
// a run starts from the scene's load).
// A replayer is used by one thread at a time; each worker has its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "records/run_field.h"

namespace orbit::proof {

struct Replayed {
  records::RunMode mode = records::RunMode::level;
  int32_t level = 0;  // the level won at the last frame
  float time = 0;     // its time, as the controller counted it
  int32_t score = 0;  // endless: planets counted at the last frame
  int64_t frames = 0;
};

class RunReplayer {
 public:
  static std::unique_ptr<RunReplayer> create(const std::filesystem::path& scenes_dir,
                                             std::string& error);
  ~RunReplayer();
  RunReplayer(const RunReplayer&) = delete;
  RunReplayer& operator=(const RunReplayer&) = delete;

  // nullopt, with `why` one line a player could be shown, when the run was
  // made on other content, presses a control that was not on screen, or
  // does not end as a record at its last frame (no win there, for a level).
  std::optional<Replayed> replay(const records::Run& run, std::string& why);

  // The content hash of a mode's scene as this replayer builds it.
  std::optional<uint64_t> content_hash(records::RunMode mode, std::string& why);

 private:
  struct State;
  explicit RunReplayer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace orbit::proof
