// The level controller's start, frame and physics step, its label refresh,
// and the bounds-checked access to the scene's per-level arrays that every
// other part of the controller goes through.
#include "level/gameplay_script.h"

#include "bodies/player_script.h"
#include "engine/components/audio_source.h"
#include "engine/components/sprite_renderer.h"
#include "engine/components/text_label.h"
#include "engine/device.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "level/gameplay_validation.h"
#include "records/number_format.h"
#include "records/pending_submissions.h"
#include "storage/stored_keys.h"

namespace orbit {

// Drives a level scene. start takes the level from the settings and dresses the scene for it,
// frame handles taps and a lost network, and physics_step turns the backdrop, lets LevelManagment
// act on the run, then advances the clock and the camera. level_index selects the level's planets,
// camera poses and record; inside_level_index is the stage within it, -1 before the first landing.
// Lookups in the scene's arrays end in entry, which reports a bad index or an unset slot and
// returns null, so callers have to test the result.
void gameplay_script::describe(Reflector<gameplay_script>& r) {
  using G = gameplay_script;
  r.field("click_sound", &G::click_sound)
      .field("level_time_txt", &G::level_time_txt)
      .private_field("level_time", &G::level_time)
      .field("planet_count_txt", &G::planet_count_txt)
      .field("planet_count", &G::planet_count)
      .field("raiting_system", &G::raiting_system)
      .field("stars_1", &G::stars_1)
      .field("nebula_1", &G::nebula_1)
      .field("nebula_1_rotate_speed", &G::nebula_1_rotate_speed)
      .field("stars_rotate_speed_1", &G::stars_rotate_speed_1)
      .field("theme_1", &G::theme_1)
      .field("theme_2", &G::theme_2)
      .field("theme_3", &G::theme_3)
      .field("theme_4", &G::theme_4)
      .field("Levels", &G::Levels)
      .field("level_index", &G::level_index)
      .field("inside_level_index", &G::inside_level_index)
      .field("MainCamera", &G::MainCamera)
      .field("LoseCamera", &G::LoseCamera)
      .field("next_btn", &G::next_btn)
      .field("start_to_play_btn", &G::start_to_play_btn)
      .field("gamepay_indicators", &G::gamepay_indicators)
      .field("menu_indicators", &G::menu_indicators)
      .field("camera_follow_speed", &G::camera_follow_speed)
      .field("camera_rotation_speed", &G::camera_rotation_speed)
      .field("player", &G::player)
      .field("Level_1_camera_positions", &G::Level_1_camera_positions)
      .field("Level_2_camera_positions", &G::Level_2_camera_positions)
      .field("Level_3_camera_positions", &G::Level_3_camera_positions)
      .field("Level_4_camera_positions", &G::Level_4_camera_positions)
      .field("Level_5_camera_positions", &G::Level_5_camera_positions)
      .field("Level_6_camera_positions", &G::Level_6_camera_positions)
      .field("Level_7_camera_positions", &G::Level_7_camera_positions)
      .field("Level_8_camera_positions", &G::Level_8_camera_positions)
      .field("Level_9_camera_positions", &G::Level_9_camera_positions)
      .field("Level_10_camera_positions", &G::Level_10_camera_positions)
      .field("Level_11_camera_positions", &G::Level_11_camera_positions)
      .field("Level_12_camera_positions", &G::Level_12_camera_positions)
      .field("Level_13_camera_positions", &G::Level_13_camera_positions)
      .field("Level_14_camera_positions", &G::Level_14_camera_positions)
      .field("Level_15_camera_positions", &G::Level_15_camera_positions)
      .field("levels_start_position", &G::levels_start_position)
      .field("Level_1_Planets", &G::Level_1_Planets)
      .field("Level_2_Planets", &G::Level_2_Planets)
      .field("Level_3_Planets", &G::Level_3_Planets)
      .field("Level_4_Planets", &G::Level_4_Planets)
      .field("Level_5_Planets", &G::Level_5_Planets)
      .field("Level_6_Planets", &G::Level_6_Planets)
      .field("Level_7_Planets", &G::Level_7_Planets)
      .field("Level_8_Planets", &G::Level_8_Planets)
      .field("Level_9_Planets", &G::Level_9_Planets)
      .field("Level_10_Planets", &G::Level_10_Planets)
      .field("Level_11_Planets", &G::Level_11_Planets)
      .field("Level_12_Planets", &G::Level_12_Planets)
      .field("Level_13_Planets", &G::Level_13_Planets)
      .field("Level_14_Planets", &G::Level_14_Planets)
      .field("Level_15_Planets", &G::Level_15_Planets)
      .field("my_level_record", &G::my_level_record)
      .field("is_play", &G::is_play)
      .field("nebula1_sprite", &G::nebula1_sprite)
      .field("nebula2_sprite", &G::nebula2_sprite)
      .field("nebula3_sprite", &G::nebula3_sprite)
      .field("nebula4_sprite", &G::nebula4_sprite)
      .field("shadow", &G::shadow)
      .field("lose_camera_nebula", &G::lose_camera_nebula)
      .field("internet_lose_window", &G::internet_lose_window)
      .field("lose_System", &G::lose_System)
      .field("last_anim", &G::last_anim)
      .field("last_win_music", &G::last_win_music)
      .field("finish_btn", &G::finish_btn)
      .field("press_to_start_btn", &G::press_to_start_btn)
      .field("level_name_txt", &G::level_name_txt)
      .private_field("response", &G::response)
      .field("level_mode_prefab_raw", &G::level_mode_prefab_raw)
      .field("Level_Mode_Records_content", &G::Level_Mode_Records_content)
      .field("Level_Mode_Records_content_2", &G::Level_Mode_Records_content_2)
      .field("loading", &G::loading)
      .operation("TextDisplay", &G::TextDisplay)
      .operation("ShowPlanets", &G::ShowPlanets)
      .operation("LevelManagment", &G::LevelManagment)
      .operation("press_to_play", &G::press_to_play)
      .operation("Next", &G::Next)
      .operation("change_nebula_2", &G::change_nebula_2)
      .operation("change_nebula_3", &G::change_nebula_3)
      .operation("change_nebula_4", &G::change_nebula_4)
      .operation("Lose", &G::Lose)
      .operation("explosion_planet_Lose", &G::explosion_planet_Lose)
      .operation("asteroid_lose", &G::asteroid_lose)
      .operation("replay", &G::replay)
      .operation("win", &G::win)
      .operation("last_win", &G::last_win)
      .operation("complete", &G::complete)
      .operation("menu_btn", &G::menu_btn)
      .operation("Share", &G::Share)
      .operation("RecordManagment", &G::RecordManagment)
      .operation("DrawLevelRaitings", &G::DrawLevelRaitings);
}

// Besides unset references this looks for components that other methods use without a test of
// their own: show_theme_sprite needs both SpriteRenderers, and replay dereferences the
// player_script. level_name_txt is not asked for, because show_level_name copes without it.
std::string gameplay_script::validate() const {
  std::string missing;
  auto need = [&](bool present, const char* name) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(bool(click_sound), "click_sound");
  need(bool(level_time_txt), "level_time_txt");
  need(bool(planet_count_txt), "planet_count_txt");
  need(bool(raiting_system), "raiting_system");
  need(bool(stars_1), "stars_1");
  // The reference is tested first, so an unset nebula_1 is reported here and never dereferenced.
  need(nebula_1 && nebula_1->get<SpriteRenderer>(), "nebula_1 (with a SpriteRenderer)");
  need(bool(theme_1), "theme_1");
  need(bool(theme_2), "theme_2");
  need(bool(theme_3), "theme_3");
  need(bool(theme_4), "theme_4");
  need(bool(MainCamera), "MainCamera");
  need(bool(LoseCamera), "LoseCamera");
  need(bool(next_btn), "next_btn");
  need(bool(start_to_play_btn), "start_to_play_btn");
  need(bool(gamepay_indicators), "gamepay_indicators");
  need(bool(menu_indicators), "menu_indicators");
  need(player && player->get<player_script>() && player->get<RigidBody2D>(),
       "player (with a player_script and a RigidBody2D)");
  need(bool(my_level_record), "my_level_record");
  need(bool(shadow), "shadow");
  need(lose_camera_nebula && lose_camera_nebula->get<SpriteRenderer>(),
       "lose_camera_nebula (with a SpriteRenderer)");
  need(bool(internet_lose_window), "internet_lose_window");
  need(bool(lose_System), "lose_System");
  need(bool(last_anim), "last_anim");
  need(bool(last_win_music), "last_win_music");
  need(bool(finish_btn), "finish_btn");
  need(bool(press_to_start_btn), "press_to_start_btn");
  need(bool(level_mode_prefab_raw), "level_mode_prefab_raw");
  need(bool(Level_Mode_Records_content), "Level_Mode_Records_content");
  need(bool(Level_Mode_Records_content_2), "Level_Mode_Records_content_2");
  need(bool(loading), "loading");
  std::string faults = missing.empty() ? "" : "set in the scene: " + missing;
  // Table faults are added to the unset references, not reported in their place, so both kinds
  // show up in one pass. The semicolon appears only when there is something before it.
  if (const std::string table = level_table_faults(*this); !table.empty())
    faults += (faults.empty() ? "" : "; ") + table;
  return faults;
}

void gameplay_script::start() {
  // Replaces whatever value the scene gave this field: a run has to begin with no landing made.
  inside_level_index = -1;
  // Has to come first among the steps that depend on the level: the run log, the theme and the
  // level name below all use this value, not the one set in the scene.
  level_index = settings().get_int(keys::level_index);
  // Ties the log to this level, the scene's seed and its content hash. It is begun here, before
  // frame adds the first tap to it.
  run_log_.begin(records::RunMode::level, level_index, scene().seed(), scene().content_hash());

  // The same bands as the theme changes of Next, so a level looks the same
  // whether it was chosen in the menu or reached by winning the one before.
  if (level_index <= 3) {
    // Indexes count from 0, so in the names the player sees the four bands are levels 1 to 4, 5 to
    // 7, 8 to 11, and 12 onward. Only the chosen theme is switched on and none is switched off, so
    // the scene must start with the others inactive.
    theme_1->set_active(true);
    show_theme_sprite(nebula1_sprite);
  } else if (level_index <= 6) {
    theme_2->set_active(true);
    show_theme_sprite(nebula2_sprite);
  } else if (level_index <= 10) {
    theme_3->set_active(true);
    show_theme_sprite(nebula3_sprite);
  } else {
    theme_4->set_active(true);
    show_theme_sprite(nebula4_sprite);
  }

  show_level_name();
  device().set_screen_never_sleeps(true);
  // Bests the records server never confirmed go out again.
  records::resubmit_pending_records(*this);
}

void gameplay_script::frame() {
  if (tapped()) {
    // Stamped with the scene's frame count, the same count RecordManagment closes the run with, so
    // taps and finish lie on one scale. Taps are logged whether or not a run is on.
    run_log_.add(records::RunEvent::Kind::tap, static_cast<int64_t>(scene().frame_count()));
    shadow->set_active(false);
  }
  // Nothing hides the window again: the player is told once and plays on.
  if (!device().network_reachable()) internet_lose_window->set_active(true);
}

void gameplay_script::physics_step() {
  // The backdrop turns from the scene's start on, run or no run.
  stars_1->transform().rotate_z(stars_rotate_speed_1);
  // Both backdrop speeds are amounts per physics step, with no time factor, so changing the length
  // of the fixed step would change how fast the backdrop turns.
  nebula_1->transform().rotate_z(nebula_1_rotate_speed);

  // May end the run in this very step; the winning step then adds no time.
  LevelManagment();
  // Leaving here also skips the camera code, so outside a run this method does not move the
  // camera.
  if (!is_play) return;

  // The run's time is a sum of fixed steps, so it does not depend on how fast frames are drawn.
  level_time += fixed_delta_time();
  // The text changes every fifth step or so: format only then.
  const std::optional<int64_t> tenths = tenths_bucket(level_time);
  // The text is also written when there is no bucket: two empty values compare equal, so without
  // the first test the label would freeze from the second such step on. The last test catches a
  // label that has been swapped for another, which would otherwise stay blank or stale until the
  // next tenth.
  if (!tenths || tenths != shown_time_tenths_ || level_time_txt.get() != shown_time_label_) {
    level_time_txt->set_text(format_tenths(level_time));
    // Kept only for the comparison above; this method never reads through the saved pointer.
    shown_time_label_ = level_time_txt.get();
  }
  shown_time_tenths_ = tenths;

  // Before the first landing the camera stays where the run start put it.
  if (inside_level_index == -1) return;
  SceneObject* pose =
      entry(camera_poses_of(level_index), inside_level_index, "camera pose for stage");
  // A stage without a pose leaves the camera where it is, while the run and its clock go on; entry
  // has already reported the gap.
  if (!pose) return;
  Transform& camera = MainCamera->transform();
  // Each step starts from the camera's present position, so when the stage changes the camera
  // carries on from wherever it stands.
  camera.set_position(
      position_step(camera.position(), pose->transform().position(), camera_follow_speed));
  camera.set_rotation(
      rotation_step(camera.rotation(), pose->transform().rotation(), camera_rotation_speed));
}

// Shows the best time from the store, not the time of the current run. It has to be called after
// planet_count, level_index or the record changes; RecordManagment, for one, stores a new best
// before calling it.
void gameplay_script::TextDisplay() {
  planet_count_txt->set_text(format_whole(planet_count));
  my_level_record->set_text(format_tenths(settings().get_float(keys::level_record(level_index))));
}

void gameplay_script::show_level_name() {
  // Index 0 reads "LEVEL 1". The label is optional, and without it nothing happens.
  if (level_name_txt) level_name_txt->set_text("LEVEL " + format_whole(level_index + 1));
}

// Gives the last stage of the current level, or -1 when the index has no level. Before the first
// landing inside_level_index is -1 too, so a caller comparing the two must rule that value out
// first.
int32_t gameplay_script::final_stage() {
  if (level_index < 0 || level_index >= level_table::kLevelCount) {
    faults_.report(log(), "gameplay_script: level index " + std::to_string(level_index) +
                              " has no level (0 to " + std::to_string(level_table::kLastLevel) +
                              ")");
    return -1;
  }
  // The range test above makes this cast sound: a negative index would otherwise turn into a huge
  // unsigned one.
  return level_table::kFinalStage[static_cast<size_t>(level_index)];
}

// Returns a pointer to this controller's own list, not a copy, so it must not outlive the
// controller. An index without a level gives null and a report.
const gameplay_script::MarkerList* gameplay_script::planets_of(int32_t level) {
  if (level < 0 || level >= level_table::kLevelCount) {
    faults_.report(log(), "gameplay_script: level index " + std::to_string(level) +
                              " has no planet array (0 to " +
                              std::to_string(level_table::kLastLevel) + ")");
    return nullptr;
  }
  // The table holds pointers to members; ->* applies the chosen one to this controller. Level 0
  // takes the table's first entry, so the table's order must follow the level order.
  return &(this->*kLevelPlanetFields[static_cast<size_t>(level)]);
}

// Works as planets_of does, but with its own message, so the log tells which of the two lookups
// was given the bad index.
const gameplay_script::MarkerList* gameplay_script::camera_poses_of(int32_t level) {
  if (level < 0 || level >= level_table::kLevelCount) {
    faults_.report(log(), "gameplay_script: level index " + std::to_string(level) +
                              " has no camera poses (0 to " +
                              std::to_string(level_table::kLastLevel) + ")");
    return nullptr;
  }
  return &(this->*kLevelCameraPoseFields[static_cast<size_t>(level)]);
}

// The final check for planets, camera poses and level roots alike. what is the wording for the
// report: a missing pose for stage 4 of level index 2 reads "level index 2: the scene sets no
// camera pose for stage 4".
SceneObject* gameplay_script::entry(const MarkerList* list, int32_t index, const char* what) {
  // Silent on purpose for planets_of and camera_poses_of, which have already reported the bad
  // level when they return null.
  if (!list) return nullptr;
  // The order matters: negative indexes go before the cast, and the size is checked before the
  // slot is read. In a list of 5, both -1 and 5 stop at the first two tests; the third catches a
  // slot that exists but was left unset.
  if (index < 0 || static_cast<size_t>(index) >= list->size() ||
      !(*list)[static_cast<size_t>(index)]) {
    faults_.report(log(), "gameplay_script: level index " + std::to_string(level_index) +
                              ": the scene sets no " + what + " " + std::to_string(index));
    return nullptr;
  }
  return (*list)[static_cast<size_t>(index)].get();
}

// Null when the scene has no root for that level. replay tests for this and then skips putting the
// planets back.
SceneObject* gameplay_script::level_root(int32_t level) {
  return entry(&Levels, level, "level root for level");
}

// Fetched anew on each call. replay dereferences the result untested, relying on the player_script
// that validate asks for.
player_script* gameplay_script::hero() {
  return player->get<player_script>();
}

SceneObject* gameplay_script::free_space() {
  // Looked up by name on each call, so renaming this object in the scene makes the lookup fail
  // with the report below.
  SceneObject* space = find("FreeSpace");
  if (!space) faults_.report(log(), "gameplay_script: no active object \"FreeSpace\" in the scene");
  return space;
}

// Both backdrops get the same sprite, so the one for the lose camera matches the level's theme.
// Neither renderer is tested here; validate asks for both.
void gameplay_script::show_theme_sprite(const SpriteName& sprite) {
  nebula_1->get<SpriteRenderer>()->set_sprite(sprite);
  lose_camera_nebula->get<SpriteRenderer>()->set_sprite(sprite);
}

}  // namespace orbit
