// level_ghost: records every run of level mode and shows the ghost of the
// level's best one. It sits on its own object of the level scene (the last
// one, so that its frame step sees the hero where every other step has put
// it) and only ever reads the game: the controller's run state, the hero's
// drawn pose and the stored best. It never touches physics, input, timers
// or the stored keys of the game; its only writes are its own sprite, its
// own label and one ghost file per level (level/ghost_file.h) beside the
// settings, written off the frame.
//
// A run is the span in which the controller's is_play holds; its frame 0 is
// the frame of the press of the start control, as the replays count it.
// Each frame the run records whether the frame was a tap and where the
// hero's look is drawn. When the run wins faster than the best stored
// before it (the same test the controller applies to its stored best), it
// becomes the level's ghost and its file is written. While a later run is
// on, the ghost's look is put at the best run's pose of the same frame, and
// stays at its last pose once that run had won.
//
// With a settings store in memory (headless runs) the best is kept in
// memory for the scene's life and no file is written.
//
// A run of someone else's (a board entry's, rebuilt by the race) can stand
// in for the best: while it is set, runs of its level show it instead,
// whatever the ghost setting says (racing it is the player's own choice),
// and it is never written to the level's file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/reflection.h"
#include "level/ghost_file.h"

namespace orbit {

class FileReplacer;
class TextLabel;
class gameplay_script;

// How a won run compares with the best before it, as the finish panel says
// it: the difference of the two times as they are shown (to the tenth), so
// that it adds up with the figures beside it, and "under 0.1" in words when
// both show the same tenth.
std::string best_gap_text(float best_before, float time);

class level_ghost : public Behaviour {
 public:
  static constexpr const char* type_name = "level_ghost";
  static void describe(Reflector<level_ghost>& r);

  level_ghost();
  ~level_ghost() override;

  Ref<SceneObject> game;       // the object with the gameplay_script
  Ref<SceneObject> hero_look;  // the hero's drawn part, whose pose is recorded
  Ref<SceneObject> look;       // the ghost's own sprite, shown during a run
  // On the finish panel: how the won run compares with the best before it.
  Ref<TextLabel> best_gap_txt;

  // Frames of the current run so far; -1 between runs.
  int32_t run_frame = -1;
  // The time of the level's ghost, 0 when it has none.
  float best_time = 0;
  int32_t best_frames = 0;

  // Waits until every ghost file handed to the writer is on disk.
  void flush_files();
  // The level's ghost (after a run start has loaded it), or none.
  const ghost::Run* best() const { return best_ ? &*best_ : nullptr; }
  // The run to race instead of the best, until cleared.
  void race(ghost::Run run);
  void clear_race();
  const ghost::Run* raced() const { return raced_ ? &*raced_ : nullptr; }

  std::string validate() const override;
  void frame() override;

 private:
  void begin_run(const gameplay_script& g);
  void end_run(const gameplay_script& g);
  void load_best(int32_t level);
  void show(bool shown);
  std::optional<std::filesystem::path> data_dir() const;

  ghost::Run recording_;
  std::optional<ghost::Run> best_;
  std::optional<ghost::Run> raced_;
  const ghost::Run* shown_ = nullptr;  // best_ or raced_, during a run
  int32_t best_level_ = -1;
  float best_before_ = 0;
  bool was_playing_ = false;
  int32_t runs_ = 0;  // runs started in this scene
  bool showing_ = false;
  std::unique_ptr<FileReplacer> files_;
};

}  // namespace orbit
