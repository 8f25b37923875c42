// sound_settings_script; see sound_settings_script.h.
#include "frontend/sound_settings_script.h"

#include <algorithm>
#include <cmath>

#include "engine/components/audio_source.h"
#include "engine/components/text_label.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "storage/sound_settings.h"

namespace orbit {

// Turns presses on the sound panel into stored settings and shows the result. toggle_mute and
// change_volume each read the stored settings, change one value, write them back and then call
// show_current, which reads the store again. No copy is kept in this class, so the display follows
// what was really stored.
void sound_settings_script::describe(Reflector<sound_settings_script>& r) {
  r.field("settings_panel", &sound_settings_script::settings_panel)
      .field("sound_on_icon", &sound_settings_script::sound_on_icon)
      .field("sound_off_icon", &sound_settings_script::sound_off_icon)
      .field("menu_sound_on_icon", &sound_settings_script::menu_sound_on_icon)
      .field("menu_sound_off_icon", &sound_settings_script::menu_sound_off_icon)
      .field("volume_txt", &sound_settings_script::volume_txt)
      .field("click_sound", &sound_settings_script::click_sound)
      .operation("open_settings", &sound_settings_script::open_settings)
      .operation("close_settings", &sound_settings_script::close_settings)
      .operation("toggle_mute", &sound_settings_script::toggle_mute)
      .operation("volume_up", &sound_settings_script::volume_up)
      .operation("volume_down", &sound_settings_script::volume_down);
}

// The two menu icons are not asked for, since show_current skips any icon that is unset.
std::string sound_settings_script::validate() const {
  std::string missing;
  auto need = [&](bool present, const char* what) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + what;
  };
  need(bool(settings_panel), "settings_panel");
  need(bool(sound_on_icon), "sound_on_icon");
  need(bool(sound_off_icon), "sound_off_icon");
  need(bool(volume_txt), "volume_txt");
  need(bool(click_sound), "click_sound");
  return missing.empty() ? "" : "set in the scene: " + missing;
}

void sound_settings_script::start() {
  show_current();
}

void sound_settings_script::click() {
  if (click_sound) click_sound->play();
}

void sound_settings_script::open_settings() {
  click();
  // Redrawn before the panel appears, so it opens with the present settings even if they were
  // changed elsewhere since the last redraw.
  show_current();
  if (settings_panel) settings_panel->set_active(true);
}

void sound_settings_script::close_settings() {
  click();
  if (settings_panel) settings_panel->set_active(false);
}

void sound_settings_script::toggle_mute() {
  auto s = storage::read_sound_settings(settings());
  s.muted = !s.muted;
  storage::write_sound_settings(settings(), s);
  show_current();
  click();
}

void sound_settings_script::volume_up() {
  change_volume(1);
}
void sound_settings_script::volume_down() {
  change_volume(-1);
}

// The sign of tenths gives the direction. Muting is left untouched, so a step taken while muted
// changes only the stored volume.
void sound_settings_script::change_volume(int tenths) {
  auto s = storage::read_sound_settings(settings());
  // Whole tenths, so that repeated steps land on 0 and 1 exactly.
  const float now = std::round(s.volume / kVolumeStep);
  // From 0.7 a step up gives (7 + 1) * 0.1, or 0.8; from 1.0 it gives 1.1, which the clamp brings
  // back to 1. A stored 0.74 counts as 7 tenths, so its next step up is also 0.8.
  s.volume = std::clamp((now + static_cast<float>(tenths)) * kVolumeStep, 0.0f, 1.0f);
  storage::write_sound_settings(settings(), s);
  show_current();
  click();
}

void sound_settings_script::show_current() {
  const auto s = storage::read_sound_settings(settings());
  for (const Ref<SceneObject>& on : {sound_on_icon, menu_sound_on_icon})
    if (on) on->set_active(!s.muted);
  for (const Ref<SceneObject>& off : {sound_off_icon, menu_sound_off_icon})
    if (off) off->set_active(s.muted);
  if (volume_txt) {
    // Rounded, not truncated, so a float slightly under 0.7 still reads 70%. A muted volume of 0.3
    // shows as "Muted (30%)".
    const std::string percent = std::to_string(std::lround(s.volume * 100.0f)) + "%";
    volume_txt->set_text(s.muted ? "Muted (" + percent + ")" : "Volume " + percent);
  }
}

}  // namespace orbit
