// Best times and the level's rating board. The best time of each level is
// kept on the device (a lower time replaces it; 0.0 means none yet) and
// shown by TextDisplay; the board is drawn from the pieces of the last
// rating reply into two identical containers of the scene, with the
// player's place (their own row, the gap to the run ahead) under it.
//
// The exchanges with the records server (sending a new best, fetching the
// board) run as request routines of the records client (level/level_routines.h),
// started by submit_record and fetch_level_board at the end of this file;
// each belongs to this controller's scene and is abandoned with it.
#include <memory>

#include "engine/components/text_label.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "level/gameplay_script.h"
#include "level/level_routines.h"
#include "storage/stored_keys.h"

namespace orbit {

void gameplay_script::RecordManagment(int32_t level) {
  const std::string key = keys::level_record(level);
  const float best = settings().get_float(key);
  // Strictly faster only: a tie with the stored best changes nothing.
  if (level_time < best || best == 0.0f) {
    settings().set_float(key, level_time);
    // Made in this frame: the run up to it proves the time.
    settings().set_string(keys::level_record_run(level),
                          run_log_.field(static_cast<int64_t>(scene().frame_count())));
    submit_record(level_index, level_time);
  }
  fetch_level_board(level_index);
  TextDisplay();
}

void gameplay_script::DrawLevelRaitings() {
  // Old rows leave at the end of the frame; until then they stand beside
  // the new ones.
  for (SceneObject* board : {Level_Mode_Records_content.get(), Level_Mode_Records_content_2.get()})
    for (size_t i = 0; i < board->child_count(); ++i) scene().destroy(board->child(i));

  // One row on both boards; false when the template cannot be copied.
  auto add_row = [&](const std::string& name_text, const std::string& time_text, bool own) {
    SceneObject* row_a = scene().instantiate(level_mode_prefab_raw);
    SceneObject* row_b = scene().instantiate(level_mode_prefab_raw);
    if (!row_a || !row_b) {
      faults_.report(log(), "gameplay_script: level_mode_prefab_raw could not be copied");
      for (SceneObject* made : {row_a, row_b})
        if (made) scene().destroy(*made);
      return false;
    }
    row_b->set_parent(Level_Mode_Records_content_2.get());
    row_b->transform().set_local_scale(kBoardRowScale);
    row_a->set_parent(Level_Mode_Records_content.get());
    row_a->transform().set_local_scale(kBoardRowScale);
    for (SceneObject* made : {row_a, row_b}) {
      TextLabel* time = made->child_count() > 1 ? made->child(0).get<TextLabel>() : nullptr;
      TextLabel* name = made->child_count() > 1 ? made->child(1).get<TextLabel>() : nullptr;
      if (!time || !name) {
        faults_.report(log(),
                       "gameplay_script: a level_mode_prefab_raw row needs two children with a "
                       "TextLabel each (0: time, 1: user name)");
        continue;
      }
      name->set_text(name_text);
      time->set_text(time_text);
      if (own)
        for (TextLabel* label : {name, time}) label->set_color(kOwnRowColor);
    }
    return true;
  };

  const std::string username = settings().get_string(keys::username);
  bool own_shown = false;
  size_t rows = 0;
  for (; rows < static_cast<size_t>(kBoardRows); ++rows) {
    const size_t name_at = 2 * rows;
    if (response.size() <= name_at + 1) break;
    bool own = records::is_own_name(response[name_at], username);
    own_shown |= own;
    if (!add_row(response[name_at], response[name_at + 1], own)) return;
  }
  // Under the top rows: the player's own row when it is not among them, and
  // the run just ahead.
  if (!board_place || rows == 0) return;
  if (!own_shown && !add_row(records::own_place_label(*board_place), board_place->value, true))
    return;
  std::string pass = records::pass_line(*board_place, false);
  if (!pass.empty()) add_row(pass, "", false);
}

void gameplay_script::submit_record(int32_t level, float time) {
  start_routine(std::make_unique<records::InsertRecordToServer>(*this, level, time));
}

void gameplay_script::fetch_level_board(int32_t level) {
  start_routine(std::make_unique<records::GetLevelRaitingNumerator>(*this, level));
  if (!settings().get_string(keys::username).empty())
    start_routine(std::make_unique<records::GetLevelPlace>(*this, level));
}

}  // namespace orbit
