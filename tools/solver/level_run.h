// One run of one level in the headless game, set up exactly as a level
// replay sets it up (seed, stored level index, scene load, one frame, the
// start control pressed), so that a frame count here is a frame count there
// and a tap schedule found here wins the same way when the replay runs.
//
// Frames are counted from the press of the start control: frame 0 is the
// first frame after it. Everything the solver and the benchmarks read about
// the run (stage, hero, planets, outcome) is read through here, from the
// controller's own fields.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless/headless_runtime.h"

namespace orbit {

class SceneObject;
class gameplay_script;
class player_script;

namespace solver {

inline constexpr const char* kLevelScene = "LevelGameplayScene";
inline constexpr const char* kStartControl = "UI/start_to_play_btn";
inline constexpr uint64_t kReplaySeed = 1;

struct RunSetup {
  std::filesystem::path scenes_dir;
  int32_t level = 0;
  uint64_t seed = kReplaySeed;
};

class LevelRun {
 public:
  // Loads the scene and presses the start control; ok() says whether that
  // worked and error() why not. With a data folder the settings file (and
  // the ghost files beside it) live there; otherwise a fresh store in memory.
  explicit LevelRun(const RunSetup& setup,
                    std::optional<std::filesystem::path> data_dir = std::nullopt);
  ~LevelRun();
  LevelRun(const LevelRun&) = delete;
  LevelRun& operator=(const LevelRun&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Runs one frame, with a tap or without.
  void frame(bool tap = false);
  // Frames run since the start control was pressed.
  int64_t frames() const { return frames_; }

  int32_t level() const { return level_; }
  int32_t final_stage() const;
  int32_t stage() const;
  bool playing() const;
  // Won: the run ended at the final stage (a loss puts the stage at -1).
  bool won() const;
  // The level's planet the hero stands on, by stage; -1 in flight or on
  // anything that is not one of the level's planets.
  int32_t standing_on() const;
  // The planet of a stage, as the level's planet array has it.
  SceneObject* planet(int32_t stage) const;
  // Seconds the controller has counted for the run (at a win: its time).
  float level_time() const;
  float frame_time() const { return runtime_->frame_time; }

  HeadlessRuntime& runtime() { return *runtime_; }
  gameplay_script& game() { return *game_; }
  player_script& hero();

 private:
  std::unique_ptr<HeadlessRuntime> runtime_;
  gameplay_script* game_ = nullptr;
  std::vector<SceneObject*> planets_;
  int32_t level_ = 0;
  int64_t frames_ = 0;
  std::string error_;
};

}  // namespace solver
}  // namespace orbit
