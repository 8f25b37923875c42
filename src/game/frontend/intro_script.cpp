// intro_script; see intro_script.h.
#include "frontend/intro_script.h"

#include <algorithm>

#include "engine/components/audio_source.h"
#include "engine/components/text_label.h"
#include "engine/scene.h"

namespace orbit {

// Plays the story as one countdown: start() fills both texts, and frame() lowers `time` and
// compares it with the thresholds for the fade, the caption and the move to the level. Skip_btn
// takes the same exit as the end of the countdown, load_level_scene().
const char* const intro_script::kStory =
    "Far beyond the violet nebula turns Lumo, a small blue planet with two moons, where our "
    "little astronaut was born. After a long summer among the distant stars, the whole family "
    "was flying home aboard a rocket as fast as light. Lumo was already a bright dot ahead, and "
    "everyone was pressed to the window, when all at once the lights began to...";

const char* const intro_script::kCaption = "The ship's systems failed: our hero got lost.";

void intro_script::describe(Reflector<intro_script>& r) {
  r.field("loading", &intro_script::loading)
      .field("time", &intro_script::time)
      .field("txt_1", &intro_script::txt_1)
      .field("txt_2", &intro_script::txt_2)
      .field("stars", &intro_script::stars)
      .field("alarm_sound", &intro_script::alarm_sound)
      .operation("Skip_btn", &intro_script::Skip_btn);
}

std::string intro_script::validate() const {
  std::string missing;
  // Collects the gaps instead of stopping at the first, so a scene without loading and stars
  // reports "set in the scene: loading, stars".
  auto need = [&](bool present, const char* what) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + what;
  };
  need(bool(loading), "loading");
  need(txt_1 && txt_1->get<TextLabel>(), "txt_1 with a TextLabel");
  need(txt_2 && txt_2->get<TextLabel>(), "txt_2 with a TextLabel");
  need(bool(stars), "stars");
  need(alarm_sound && alarm_sound->get<AudioSource>(), "alarm_sound with an AudioSource");
  return missing.empty() ? "" : "set in the scene: " + missing;
}

void intro_script::start() {
  if (txt_1)
    if (auto* label = txt_1->get<TextLabel>()) label->set_text(kStory);
  // The caption is written now, although frame() switches its object on only later; from then on
  // nothing needs to touch the text.
  if (txt_2)
    if (auto* label = txt_2->get<TextLabel>()) label->set_text(kCaption);
}

void intro_script::frame() {
  const float d = delta_time();
  time -= d;
  // With the fade beginning at 10 seconds left and 0.5 of volume lost per second, a sound at
  // volume 1 is silent after 2 seconds, at 8 left, just as the caption comes up. The max keeps the
  // volume from going below zero.
  if (time < kFadeStart && alarm_sound) {
    if (auto* sound = alarm_sound->get<AudioSource>())
      sound->set_volume(std::max(0.0f, sound->volume() - kFadeRate * d));
  }
  if (time < kCaptionTime && txt_2) txt_2->set_active(true);
  // A scene that leaves `time` at 0 gets here on its first frame with a positive delta, so the
  // intro is over at once. The call repeats on later frames for as long as this component still
  // runs.
  if (time < 0) load_level_scene();
  if (stars) stars->transform().rotate_z(kStarTurn);
}

void intro_script::Skip_btn() {
  load_level_scene();
}

void intro_script::load_level_scene() {
  if (loading) loading->set_active(true);
  scene().request_load("LevelGameplayScene");
}

}  // namespace orbit
