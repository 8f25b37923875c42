// Stage progression of the level controller: revealing the planets ahead,
// the final-stage check with the win, the two ways a run starts (the current
// level again, or the next one) and the theme changes between levels.
//
// The hero asks for the next stage at its first contact after each launch
// (advance_stage); everything else here only reads the stage. Runs start from whatever the last
// outcome left, so each start resets exactly the pieces it lists and nothing
// more (a level without explosive planets keeps the hero's planet).
#include "bodies/planet_script.h"
#include "bodies/player_script.h"
#include "engine/components/audio_source.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "level/gameplay_script.h"

namespace orbit {

void gameplay_script::advance_stage() {
  if (inside_level_index < final_stage()) {
    inside_level_index += 1;
    planet_count -= 1;
    TextDisplay();
    ShowPlanets();
  }
}

void gameplay_script::ShowPlanets() {
  const int32_t stage = inside_level_index;
  const int32_t last = final_stage();
  // Nothing new to show before the first landing or at the final stage.
  if (stage < 0 || stage >= last) return;
  const MarkerList* planets = planets_of(level_index);
  for (const int32_t s : {stage, stage + 1})
    if (SceneObject* planet = entry(planets, s, "planet for stage")) planet->set_active(true);
}

void gameplay_script::LevelManagment() {
  const int32_t last = final_stage();
  if (last < 0 || inside_level_index != last) return;

  player_script* held = hero();
  if (held->planet && is_play) {
    RecordManagment(level_index);
    is_play = false;
    if (level_index == level_table::kLastLevel)
      invoke("last_win", kLastWinDelay);
    else
      invoke("win", kWinDelay);
  }

  // Runs on after the win too, so the camera settles on the final framing
  // while the rating panel is up.
  if (SceneObject* pose = entry(camera_poses_of(level_index), last, "camera pose for stage")) {
    Transform& camera = MainCamera->transform();
    camera.set_position(
        position_step(camera.position(), pose->transform().position(), camera_follow_speed));
  }
}

// A control acts before the frame it was pressed in begins, so its event
// is that frame's.
void gameplay_script::press_to_play() {
  run_log_.add(records::RunEvent::Kind::start, static_cast<int64_t>(scene().frame_count()) + 1);
  click_sound->play();
  lose_System->set_active(false);
  shadow->set_active(false);
  raiting_system->set_active(false);

  level_time = 0;
  gamepay_indicators->set_active(true);
  is_play = true;
  menu_indicators->set_active(false);
  start_to_play_btn->set_active(false);
  next_btn->set_active(false);

  SceneObject* root = level_root(level_index);
  if (root) root->set_active(true);

  player_script& runner = *hero();
  if (SceneObject* start_at =
          entry(&levels_start_position, level_index, "start position for level"))
    player->transform().set_position(start_at->transform().position());
  player->get<RigidBody2D>()->set_velocity({0, 0});
  runner.lose_time = 0;
  runner.planet_explotion_dead = false;
  runner.once_3 = true;

  if (SceneObject* pose = entry(camera_poses_of(level_index), 0, "camera pose for stage"))
    MainCamera->transform().set_position(pose->transform().position());
  if (const MarkerList* planets = planets_of(level_index))
    planet_count = static_cast<int32_t>(planets->size());

  if (root) {
    for (size_t i = 0; i < root->child_count(); ++i) {
      planet_script* planet = root->child(i).get<planet_script>();
      if (!planet) continue;
      planet->explosive_time = planet->save_explosion_time;
      planet->is_possible = true;
      if (planet->explosive_planet) {
        planet->once_explotion = true;
        planet->planet_is_explotion = false;
        player->set_parent(free_space());
        runner.planet = nullptr;
        planet->is_possible = true;
        planet->is_orbite = false;
      }
    }
  }

  fetch_level_board(level_index);
  ShowPlanets();
  TextDisplay();
}

void gameplay_script::Next() {
  // The last level ends with the finale; no control offers a level after it.
  if (level_index >= level_table::kLastLevel) return;

  run_log_.add(records::RunEvent::Kind::next, static_cast<int64_t>(scene().frame_count()) + 1);
  click_sound->play();
  shadow->set_active(false);
  raiting_system->set_active(false);
  level_time = 0;
  gamepay_indicators->set_active(true);
  is_play = true;
  menu_indicators->set_active(false);
  next_btn->set_active(false);

  level_index += 1;
  inside_level_index = -1;
  show_level_name();

  SceneObject* root = level_root(level_index);
  if (root) root->set_active(true);
  if (SceneObject* previous = level_root(level_index - 1)) previous->set_active(false);

  player_script& runner = *hero();
  player->get<RigidBody2D>()->set_velocity({0, 0});
  runner._once = false;
  runner.once_3 = true;
  runner.planet_explotion_dead = false;
  player->set_parent(free_space());
  if (SceneObject* start_at =
          entry(&levels_start_position, level_index, "start position for level"))
    player->transform().set_position(start_at->transform().position());
  runner.lose_time = 0;

  if (SceneObject* pose = entry(camera_poses_of(level_index), 0, "camera pose for stage"))
    MainCamera->transform().set_position(pose->transform().position());
  if (const MarkerList* planets = planets_of(level_index))
    planet_count = static_cast<int32_t>(planets->size());

  // The shadow covers the switch; the nebula sprites change under it.
  auto change_theme = [&](Ref<SceneObject>& from, Ref<SceneObject>& to, const char* nebula) {
    from->set_active(false);
    to->set_active(true);
    shadow->set_active(true);
    invoke(nebula, kNebulaChangeDelay);
  };
  if (level_index == 4) change_theme(theme_1, theme_2, "change_nebula_2");
  if (level_index == 7) change_theme(theme_2, theme_3, "change_nebula_3");
  if (level_index == 11) change_theme(theme_3, theme_4, "change_nebula_4");

  if (root) {
    for (size_t i = 0; i < root->child_count(); ++i) {
      if (planet_script* planet = root->child(i).get<planet_script>()) {
        planet->explosive_time = planet->save_explosion_time;
        planet->is_possible = true;
      }
    }
  }

  fetch_level_board(level_index);
  ShowPlanets();
  TextDisplay();
}

void gameplay_script::change_nebula_2() {
  show_theme_sprite(nebula2_sprite);
}

void gameplay_script::change_nebula_3() {
  show_theme_sprite(nebula3_sprite);
}

void gameplay_script::change_nebula_4() {
  show_theme_sprite(nebula4_sprite);
}

}  // namespace orbit
