// sound_settings_script: the menu's sound settings, a small panel with a
// mute switch and master volume in steps of a tenth. It only stores the
// choice (storage/sound_settings.h); the sound output reads it from there,
// so the setting holds in every scene and across runs. Every icon and label
// it owns shows the stored state, the volume too while muted, so that a
// volume step taken while muted is seen.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class AudioSource;
class TextLabel;

class sound_settings_script : public Behaviour {
 public:
  static constexpr const char* type_name = "sound_settings_script";
  static void describe(Reflector<sound_settings_script>& r);

  static constexpr float kVolumeStep = 0.1f;

  Ref<SceneObject> settings_panel;
  // Shown while sound plays / while it is muted.
  Ref<SceneObject> sound_on_icon;
  Ref<SceneObject> sound_off_icon;
  // The same pair on the menu's control that opens the panel (optional).
  Ref<SceneObject> menu_sound_on_icon;
  Ref<SceneObject> menu_sound_off_icon;
  Ref<TextLabel> volume_txt;
  Ref<AudioSource> click_sound;

  void open_settings();
  void close_settings();
  void toggle_mute();
  void volume_up();
  void volume_down();

  std::string validate() const override;
  void start() override;

 private:
  void change_volume(int tenths);
  void show_current();
  void click();
};

}  // namespace orbit
