// The menu's sound settings control: mute and volume steps are stored for
// the sound output and shown on the panel.
#include "frontend/sound_settings_script.h"

#include <gtest/gtest.h>

#include "engine/components/text_label.h"
#include "engine/settings_store.h"
#include "registry/game_types.h"
#include "storage/sound_settings.h"
#include "support/scene_fixture.h"

namespace orbit {
namespace {

// Tests the sound control through its own operations, comparing what is stored with what the panel
// shows after each one. The script sits on an object outside the panel, so it works while the
// panel is closed. The two icons are bare objects whose active flags say which is shown.
const char* const kScene = R"({"objects": [
  {"name": "Sound", "components": [{"type": "sound_settings_script", "settings_panel": "Panel",
    "sound_on_icon": "Panel/On", "sound_off_icon": "Panel/Off", "volume_txt": "Panel/Volume",
    "click_sound": "Click"}]},
  {"name": "Click", "components": [{"type": "AudioSource", "clip": "click"}]},
  {"name": "Panel", "active": false, "children": [
    {"name": "On"}, {"name": "Off"},
    {"name": "Volume", "components": [{"type": "TextLabel"}]}]}
]})";

class SoundSettingsControl : public ::testing::Test {
 protected:
  // The frame starts the script, which fills in the panel from the settings. If loading fails, the
  // test body is not run.
  void SetUp() override {
    ASSERT_TRUE(f_.loaded()) << f_.error_text();
    f_.frame();
  }
  sound_settings_script& control() { return f_.get<sound_settings_script>("Sound"); }
  // Reads back through the storage layer, so the tests see what was saved and not the script's own
  // state.
  storage::SoundSettings stored() { return storage::read_sound_settings(f_.runtime().settings()); }
  std::string shown() { return f_.get<TextLabel>("Panel/Volume").text(); }
  // The object's own flag is read because most checks run with the panel closed.
  bool on_icon() { return f_.object("Panel/On").active_self(); }
  bool off_icon() { return f_.object("Panel/Off").active_self(); }

  testing::SceneFixture f_{kScene, register_game_types};
};

TEST_F(SoundSettingsControl, StartsFromTheStoredChoiceAndOpensAndCloses) {
  // Nothing is stored yet, so the control must fall back to unmuted at full volume.
  EXPECT_EQ(shown(), "Volume 100%");
  EXPECT_TRUE(on_icon());
  EXPECT_FALSE(off_icon());
  control().open_settings();
  EXPECT_TRUE(f_.object("Panel").active_self());
  control().close_settings();
  EXPECT_FALSE(f_.object("Panel").active_self());
}

TEST_F(SoundSettingsControl, MuteTogglesAndIsStored) {
  control().toggle_mute();
  EXPECT_TRUE(stored().muted);
  EXPECT_EQ(shown(), "Muted (100%)");
  EXPECT_FALSE(on_icon());
  EXPECT_TRUE(off_icon());
  control().toggle_mute();
  EXPECT_FALSE(stored().muted);
  EXPECT_EQ(shown(), "Volume 100%");
}

TEST_F(SoundSettingsControl, VolumeMovesInTenthsAndStopsAtBothEnds) {
  control().volume_up();
  EXPECT_EQ(stored().volume, 1.0f);
  // Three steps go from 1.0 to 0.7; tenths are not exact in binary, hence the tolerance.
  for (int i = 0; i < 3; ++i) control().volume_down();
  EXPECT_NEAR(stored().volume, 0.7f, 1e-6);
  EXPECT_EQ(shown(), "Volume 70%");
  // Seven steps reach zero and the other five must change nothing. One step up then gives 0.1, so
  // the extra presses were not counted.
  for (int i = 0; i < 12; ++i) control().volume_down();
  EXPECT_EQ(stored().volume, 0.0f);
  EXPECT_EQ(shown(), "Volume 0%");
  control().volume_up();
  EXPECT_NEAR(stored().volume, 0.1f, 1e-6);
}

}  // namespace
}  // namespace orbit
