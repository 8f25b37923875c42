// level_race: between runs of level mode (the level's idle screen and its
// finish panel) offers to race the run just ahead of the player on the
// level's board, or the board's first place when the player has no place.
// Choosing it fetches that entry's proven run (records/board_run.h), checks
// it was played on this game's level content, rebuilds its ghost off the
// frame (proof/ghost_rebuild.h) and hands it to the level's ghost, which
// shows it in the next runs of that level in place of the player's best.
//
// A won level's panel leads only on (NEXT), so choosing the race there
// loads the level scene again at that level, as the menu would, with the
// entry to race stored (keys::race_request): the race then goes on from the
// fresh scene's idle screen. A fresh load keeps every run provable: a run
// starts from a load, and no control of the race is one of its inputs.
//
// It only reads the controller (level, board, whether a run is on) and
// writes its own control's text and the ghost's raced run: the player's
// runs play exactly as without it. Whatever fails (offline, an error reply,
// no proven run, a run that cannot be read or was made on other content, a
// replay that does not win) is said on the control, and the level plays on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/reflection.h"
#include "records/board_run.h"

namespace orbit {

class TextLabel;
class gameplay_script;
class level_ghost;

namespace proof {
class GhostRebuild;
}

class level_race : public Behaviour {
 public:
  static constexpr const char* type_name = "level_race";
  static void describe(Reflector<level_race>& r);

  level_race();
  ~level_race() override;

  Ref<SceneObject> game;   // the object with the gameplay_script
  Ref<SceneObject> ghost;  // the object with the level_ghost
  Ref<SceneObject> offer;  // the control, shown between runs
  Ref<TextLabel> offer_txt;

  // What the control says now (also for tests and scenario checks).
  std::string offer_text;

  // The control's press: races the entry on offer, or stops racing.
  void race();

  std::string validate() const override;
  void frame() override;

  // The run exchange's outcome for a level (the race's fetch calls these).
  void take_run(int64_t level, const records::BoardRun& reply);
  void fetch_failed(int64_t level);

 private:
  enum class Stage { offer, fetching, rebuilding, racing };
  gameplay_script* controller() const;
  level_ghost* level_ghost_of() const;
  void pick_target(const gameplay_script& g);
  void fetch();
  void take_request();
  void say(std::string text);
  void fail(std::string text);
  void stop();

  Stage stage_ = Stage::offer;
  int32_t level_ = -1;        // the level the race is for
  bool board_asked_ = false;  // for level_
  bool request_read_ = false;
  std::string name_;     // the entry on offer or raced
  std::string value_;    // its time as the board writes it
  std::string failure_;  // what the last try ran into, until the offer changes
  std::unique_ptr<proof::GhostRebuild> rebuild_;
};

}  // namespace orbit
