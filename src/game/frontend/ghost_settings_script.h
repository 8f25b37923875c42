// ghost_settings_script: the switch beside the mute control in the menu's
// settings panel that turns the ghost of the player's best run on and off.
// It only stores the choice (storage/ghost_settings.h); the level scene
// reads it at the start of each run.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class AudioSource;
class TextLabel;

class ghost_settings_script : public Behaviour {
 public:
  static constexpr const char* type_name = "ghost_settings_script";
  static void describe(Reflector<ghost_settings_script>& r);

  Ref<TextLabel> ghost_txt;  // "Ghost on" / "Ghost off"
  Ref<AudioSource> click_sound;

  void toggle_ghost();

  std::string validate() const override;
  void start() override;

 private:
  void show_current();
};

}  // namespace orbit
