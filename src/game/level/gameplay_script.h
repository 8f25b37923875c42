// The level controller: the one gameplay_script of the level scene, on the
// object "GamePlayscript". It owns the state of level mode (which level,
// which stage, whether a run is on, how long it has lasted) and refers to
// everything the level scene moves or shows. The other classes never keep a
// pointer to it: they look "GamePlayscript" up each time (level_controller),
// and the bodies see it only as their LevelController.
//
// Its work is split by concern over four files: start, frame and labels
// here in gameplay_script.cpp; stages, run starts and themes in
// gameplay_stages.cpp; losses, wins and the finale in gameplay_outcomes.cpp;
// best times and the rating board in gameplay_records.cpp.
//
// The final stage of each level comes from the level table
// (content/level_table.h), not from the length of a scene array. Every
// access by level or stage to the scene's arrays is bounds-checked: an
// index the scene does not cover is a scene fault logged once, and the step
// goes on without it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bodies/level_controller.h"
#include "content/level_table.h"
#include "engine/component.h"
#include "engine/reflection.h"
#include "records/board_place.h"
#include "records/board_status.h"
#include "records/run_field.h"
#include "rules/scene_faults.h"

namespace orbit {

class AudioSource;
class TextLabel;
class player_script;

class gameplay_script : public Behaviour, public LevelController {
 public:
  static constexpr const char* type_name = "gameplay_script";
  static void describe(Reflector<gameplay_script>& r);

  static constexpr float kWinDelay = 3.0f;
  static constexpr float kLastWinDelay = 0.1f;
  static constexpr float kCompleteDelay = 15.0f;
  static constexpr float kDriftReplayDelay = 1.4f;
  static constexpr float kExplosionReplayDelay = 4.0f;
  static constexpr float kImpactReplayDelay = 2.5f;
  static constexpr float kNebulaChangeDelay = 0.5f;
  static constexpr Vec3 kParkedHero{0, -9999, 0};
  static constexpr int kBoardRows = 10;
  static constexpr Vec3 kBoardRowScale{1.69f, 1.17f, 1.0f};
  // The player's own row on a board, in the top rows or under them.
  static constexpr Vec3 kOwnRowColor{0.55f, 1.0f, 0.7f};

  Ref<AudioSource> click_sound;
  Ref<TextLabel> level_time_txt;
  float level_time = 0;
  Ref<TextLabel> planet_count_txt;
  int32_t planet_count = 0;
  Ref<SceneObject> raiting_system;
  Ref<SceneObject> stars_1;
  Ref<SceneObject> nebula_1;
  float nebula_1_rotate_speed = 0;
  float stars_rotate_speed_1 = 0;
  Ref<SceneObject> theme_1;
  Ref<SceneObject> theme_2;
  Ref<SceneObject> theme_3;
  Ref<SceneObject> theme_4;
  std::vector<Ref<SceneObject>> Levels;
  int32_t level_index = 0;
  int32_t inside_level_index = 0;
  Ref<SceneObject> MainCamera;
  Ref<SceneObject> LoseCamera;
  Ref<SceneObject> next_btn;
  Ref<SceneObject> start_to_play_btn;
  Ref<SceneObject> gamepay_indicators;
  Ref<SceneObject> menu_indicators;
  float camera_follow_speed = 0;
  float camera_rotation_speed = 0;
  Ref<SceneObject> player;
  std::vector<Ref<SceneObject>> Level_1_camera_positions;
  std::vector<Ref<SceneObject>> Level_2_camera_positions;
  std::vector<Ref<SceneObject>> Level_3_camera_positions;
  std::vector<Ref<SceneObject>> Level_4_camera_positions;
  std::vector<Ref<SceneObject>> Level_5_camera_positions;
  std::vector<Ref<SceneObject>> Level_6_camera_positions;
  std::vector<Ref<SceneObject>> Level_7_camera_positions;
  std::vector<Ref<SceneObject>> Level_8_camera_positions;
  std::vector<Ref<SceneObject>> Level_9_camera_positions;
  std::vector<Ref<SceneObject>> Level_10_camera_positions;
  std::vector<Ref<SceneObject>> Level_11_camera_positions;
  std::vector<Ref<SceneObject>> Level_12_camera_positions;
  std::vector<Ref<SceneObject>> Level_13_camera_positions;
  std::vector<Ref<SceneObject>> Level_14_camera_positions;
  std::vector<Ref<SceneObject>> Level_15_camera_positions;
  std::vector<Ref<SceneObject>> levels_start_position;
  std::vector<Ref<SceneObject>> Level_1_Planets;
  std::vector<Ref<SceneObject>> Level_2_Planets;
  std::vector<Ref<SceneObject>> Level_3_Planets;
  std::vector<Ref<SceneObject>> Level_4_Planets;
  std::vector<Ref<SceneObject>> Level_5_Planets;
  std::vector<Ref<SceneObject>> Level_6_Planets;
  std::vector<Ref<SceneObject>> Level_7_Planets;
  std::vector<Ref<SceneObject>> Level_8_Planets;
  std::vector<Ref<SceneObject>> Level_9_Planets;
  std::vector<Ref<SceneObject>> Level_10_Planets;
  std::vector<Ref<SceneObject>> Level_11_Planets;
  std::vector<Ref<SceneObject>> Level_12_Planets;
  std::vector<Ref<SceneObject>> Level_13_Planets;
  std::vector<Ref<SceneObject>> Level_14_Planets;
  std::vector<Ref<SceneObject>> Level_15_Planets;
  Ref<TextLabel> my_level_record;
  bool is_play = false;
  SpriteName nebula1_sprite;
  SpriteName nebula2_sprite;
  SpriteName nebula3_sprite;
  SpriteName nebula4_sprite;
  Ref<SceneObject> shadow;
  Ref<SceneObject> lose_camera_nebula;
  Ref<SceneObject> internet_lose_window;
  Ref<SceneObject> lose_System;
  Ref<SceneObject> last_anim;
  Ref<SceneObject> last_win_music;
  Ref<SceneObject> finish_btn;
  Ref<SceneObject> press_to_start_btn;
  // Above PLAY (optional): the name of the level it starts, "LEVEL 1" for
  // level index 0.
  Ref<TextLabel> level_name_txt;
  std::vector<std::string> response;
  TemplateRef level_mode_prefab_raw;
  Ref<SceneObject> Level_Mode_Records_content;
  Ref<SceneObject> Level_Mode_Records_content_2;
  Ref<SceneObject> loading;
  // The player's place on the level's board (the place exchange), drawn
  // under the top rows; empty offline, unranked or on a server without it.
  std::optional<records::BoardPlace> board_place;
  // Not reflected: what the boards say while empty, and which reply they
  // draw.
  records::BoardStatus board_status;
  records::Boards level_boards() const {
    return {Level_Mode_Records_content.get(), Level_Mode_Records_content_2.get()};
  }

  // Labels and stages (gameplay_script.cpp, gameplay_stages.cpp).
  void TextDisplay();
  void ShowPlanets();
  void LevelManagment();
  void press_to_play();
  void Next();
  void change_nebula_2();
  void change_nebula_3();
  void change_nebula_4();

  // Outcomes (gameplay_outcomes.cpp).
  void Lose() override;
  void explosion_planet_Lose() override;
  void asteroid_lose() override;
  void replay();
  void win();
  void last_win();
  void complete();
  void menu_btn();
  void Share();

  // Best time and rating board (gameplay_records.cpp).
  void RecordManagment(int32_t level);
  void DrawLevelRaitings();

  // The final stage of the current level; -1 (logged once) when the level
  // index has no level.
  int32_t final_stage();

  // What the bodies ask of the level (level_controller.h).
  bool is_playing() const override { return is_play; }
  int32_t reached_stage() const override { return inside_level_index; }
  void advance_stage() override;  // gameplay_stages.cpp

  std::string validate() const override;
  void start() override;
  void frame() override;
  void physics_step() override;

  // Fetches the level's board and the player's place on it (a request
  // routine of the records client, gameplay_records.cpp); also asked for by
  // the race offer on the idle screen, before any run has fetched it.
  void fetch_level_board(int32_t level);

 private:
  using MarkerList = std::vector<Ref<SceneObject>>;

  // The level's planets or camera poses by stage; nullptr (logged once) when
  // the level index has no level.
  const MarkerList* planets_of(int32_t level);
  const MarkerList* camera_poses_of(int32_t level);
  // Entry `index` of a scene array; nullptr (logged once, naming `what` and
  // the index) when the array does not reach it or the entry is empty.
  SceneObject* entry(const MarkerList* list, int32_t index, const char* what);
  SceneObject* level_root(int32_t level);
  player_script* hero();
  SceneObject* free_space();
  void show_theme_sprite(const SpriteName& sprite);
  void show_level_name();

  // The exchanges with the records server: sending a new best time and
  // fetching the level's board, each a request routine of the records
  // client started here (gameplay_records.cpp).
  void submit_record(int32_t level, float time);

  SceneFaults faults_;
  // The scene's input from its load, sent with a best as its proof.
  records::RunLog run_log_;
  // The tenths the time label shows, when known (see tenths_bucket).
  std::optional<int64_t> shown_time_tenths_;
  const TextLabel* shown_time_label_ = nullptr;
};

// The per-level arrays by level index: the field numbered n serves level
// index n - 1.
using LevelArrayField = std::vector<Ref<SceneObject>> gameplay_script::*;
inline constexpr std::array<LevelArrayField, level_table::kLevelCount> kLevelPlanetFields = {
    &gameplay_script::Level_1_Planets,  &gameplay_script::Level_2_Planets,
    &gameplay_script::Level_3_Planets,  &gameplay_script::Level_4_Planets,
    &gameplay_script::Level_5_Planets,  &gameplay_script::Level_6_Planets,
    &gameplay_script::Level_7_Planets,  &gameplay_script::Level_8_Planets,
    &gameplay_script::Level_9_Planets,  &gameplay_script::Level_10_Planets,
    &gameplay_script::Level_11_Planets, &gameplay_script::Level_12_Planets,
    &gameplay_script::Level_13_Planets, &gameplay_script::Level_14_Planets,
    &gameplay_script::Level_15_Planets};
inline constexpr std::array<LevelArrayField, level_table::kLevelCount> kLevelCameraPoseFields = {
    &gameplay_script::Level_1_camera_positions,  &gameplay_script::Level_2_camera_positions,
    &gameplay_script::Level_3_camera_positions,  &gameplay_script::Level_4_camera_positions,
    &gameplay_script::Level_5_camera_positions,  &gameplay_script::Level_6_camera_positions,
    &gameplay_script::Level_7_camera_positions,  &gameplay_script::Level_8_camera_positions,
    &gameplay_script::Level_9_camera_positions,  &gameplay_script::Level_10_camera_positions,
    &gameplay_script::Level_11_camera_positions, &gameplay_script::Level_12_camera_positions,
    &gameplay_script::Level_13_camera_positions, &gameplay_script::Level_14_camera_positions,
    &gameplay_script::Level_15_camera_positions};

}  // namespace orbit
