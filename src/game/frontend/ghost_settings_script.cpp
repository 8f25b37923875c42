// ghost_settings_script; see ghost_settings_script.h.
#include "frontend/ghost_settings_script.h"

#include "engine/components/audio_source.h"
#include "engine/components/text_label.h"
#include "storage/ghost_settings.h"

namespace orbit {

// Keeps the ghost choice in the settings store alone: a toggle writes the opposite of what is
// stored, and the label is then filled by reading the store again. With no copy in the component,
// text and setting cannot drift apart.
void ghost_settings_script::describe(Reflector<ghost_settings_script>& r) {
  r.field("ghost_txt", &ghost_settings_script::ghost_txt)
      .field("click_sound", &ghost_settings_script::click_sound)
      .operation("toggle_ghost", &ghost_settings_script::toggle_ghost);
}

std::string ghost_settings_script::validate() const {
  // Only the label is required; without click_sound the toggle works silently.
  return ghost_txt ? "" : "set in the scene: ghost_txt";
}

void ghost_settings_script::start() {
  show_current();
}

void ghost_settings_script::toggle_ghost() {
  storage::write_ghost_enabled(settings(), !storage::read_ghost_enabled(settings()));
  show_current();
  if (click_sound) click_sound->play();
}

void ghost_settings_script::show_current() {
  if (ghost_txt)
    ghost_txt->set_text(storage::read_ghost_enabled(settings()) ? "Ghost on" : "Ghost off");
}

}  // namespace orbit
