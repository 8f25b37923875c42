// How a run of level mode ends: the three losses the hero reports, the
// delayed reset after a loss (replay), the display after a won level, the
// finale after the last one, and the two controls that leave or share.
//
// A loss stops the run at once and leaves the level as it stands; only
// replay, a fixed time later, puts it back. replay also sets the stage back
// to -1: a contact between the loss and the replay (the hero still drifting
// with its flight's stage advance unspent) would otherwise raise it to 0,
// and the next run would start one stage ahead of its first landing.
#include "bodies/planet_script.h"
#include "bodies/player_script.h"
#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/scene.h"
#include "level/gameplay_script.h"

namespace orbit {

void gameplay_script::Lose() {
  level_time = 0;
  gamepay_indicators->set_active(false);
  is_play = false;
  LoseCamera->set_active(true);
  inside_level_index = -1;
  invoke("replay", kDriftReplayDelay);
}

void gameplay_script::explosion_planet_Lose() {
  level_time = 0;
  gamepay_indicators->set_active(false);
  inside_level_index = -1;
  is_play = false;
  invoke("replay", kExplosionReplayDelay);
}

void gameplay_script::asteroid_lose() {
  level_time = 0;
  gamepay_indicators->set_active(false);
  inside_level_index = -1;
  is_play = false;
  invoke("replay", kImpactReplayDelay);
}

void gameplay_script::replay() {
  player->transform().set_position(kParkedHero);
  if (Animator* look = player->get<Animator>()) look->play("return");
  player_script& runner = *hero();
  runner._once = false;
  inside_level_index = -1;

  if (SceneObject* root = level_root(level_index)) {
    for (size_t i = 0; i < root->child_count(); ++i) {
      root->child(0).set_active(true);
      SceneObject& child = root->child(i);
      if (planet_script* planet = child.get<planet_script>()) {
        if (i != 0) child.set_active(false);
        planet->is_orbite = false;
        planet->is_possible = true;
      }
    }
  }

  player->set_parent(free_space());
  runner.asteroid_dead = false;
  lose_System->set_active(true);
  LoseCamera->set_active(false);
  TextDisplay();
}

void gameplay_script::win() {
  shadow->set_active(false);
  raiting_system->set_active(true);
  gamepay_indicators->set_active(false);
  menu_indicators->set_active(true);
  next_btn->set_active(true);
}

void gameplay_script::last_win() {
  last_anim->set_active(true);
  theme_4->set_active(false);
  last_win_music->set_active(true);
  gamepay_indicators->set_active(false);
  invoke("complete", kCompleteDelay);
}

void gameplay_script::complete() {
  shadow->set_active(false);
  raiting_system->set_active(true);
  gamepay_indicators->set_active(false);
  menu_indicators->set_active(true);
  finish_btn->set_active(true);
  press_to_start_btn->set_active(false);
}

void gameplay_script::menu_btn() {
  click_sound->play();
  loading->set_active(true);
  scene().request_load("MenuScen");
}

void gameplay_script::Share() {}

}  // namespace orbit
