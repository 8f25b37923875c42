// daily_race: in a daily run, the ghost of the day's first place. At the
// scene's start it fetches that run (get_daily_run.php for the scene's day),
// checks it was played on this game's endless content, and rebuilds its
// ghost off the frame (race/race_run.h, proof/ghost_rebuild.h); then in
// every run of the scene `look` is put where that run's hero was in the
// same frame counted from its start, and waits at its last pose once past
// it. It is shown under the ghost setting switch (storage/ghost_settings.h).
//
// It sits on the endless scene's last object, so that its frame step sees
// the hero where every other step has put it, and only ever reads the
// game: the controller's run state and day. Its writes are its own sprite
// and the start screen's hint line, which says what became of the ghost.
// An ordinary endless run, or a game with no records server (a replay),
// leaves it idle, so the player's runs play exactly as without it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/reflection.h"
#include "level/ghost_file.h"
#include "records/board_run.h"

namespace orbit {

class TextLabel;
class edless_gameplay_script;

namespace proof {
class GhostRebuild;
}

class daily_race : public Behaviour {
 public:
  static constexpr const char* type_name = "daily_race";
  static void describe(Reflector<daily_race>& r);

  daily_race();
  ~daily_race() override;

  Ref<SceneObject> game;    // the object with the edless_gameplay_script
  Ref<SceneObject> look;    // the ghost's sprite, shown during a run
  Ref<TextLabel> note_txt;  // one line of the start screen

  // What the start screen's line says (also for tests and scenario checks).
  std::string note_text;
  // Frames of the current run so far; -1 between runs.
  int32_t run_frame = -1;
  // Poses of the rebuilt ghost; 0 while it has none.
  int32_t ghost_frames = 0;

  // The ghost, once rebuilt.
  const ghost::Run* raced() const { return raced_ ? &*raced_ : nullptr; }

  std::string validate() const override;
  void start() override;
  void frame() override;

  // The daily run exchange's outcome for a day (the race's fetch calls these).
  void take_run(int64_t day, const records::BoardRun& reply);
  void fetch_failed(int64_t day);

 private:
  edless_gameplay_script* controller() const;
  void say(std::string text);
  void show(bool shown);

  std::optional<int64_t> day_;  // the day whose best is fetched
  std::unique_ptr<proof::GhostRebuild> rebuild_;
  std::optional<ghost::Run> raced_;
  bool was_playing_ = false;
  bool showing_ = false;
};

}  // namespace orbit
