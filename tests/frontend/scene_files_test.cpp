// The front end's scene files as shipped: they load with every reference
// and binding resolved, and their controls reach the operations they are
// meant for (each level slot its own level, the last slot none).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/components/audio_source.h"
#include "engine/components/button.h"
#include "engine/components/text_field.h"
#include "engine/components/text_label.h"
#include "engine/components/ui_rect.h"
#include "engine/settings_store.h"
#include "frontend/intro_script.h"
#include "frontend/menu_script.h"
#include "frontend/scenes_fixture.h"
#include "storage/stored_keys.h"

namespace orbit {
namespace {

using testing::ScenesFixture;

std::string scene_file(const std::string& name) {
  std::ifstream in(std::string(ORBIT_SCENES_DIR) + "/frontend/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The build's order: the start scene first.
std::vector<std::pair<std::string, std::string>> front_end(const std::string& first) {
  std::vector<std::pair<std::string, std::string>> scenes = {
      {"RegistrationScene", scene_file("registration.json")},
      {"IntroScen", scene_file("intro.json")},
      {"MenuScen", scene_file("menu.json")},
      {"LevelGameplayScene", testing::kEmptyScene},
      {"EdlessModeGameplay", testing::kEmptyScene}};
  // Swaps the wanted scene to the front and leaves every scene in the list, so changes between
  // them still work. A name that is not listed leaves the registration scene first.
  for (size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i].first == first) std::swap(scenes[0], scenes[i]);
  return scenes;
}

TEST(FrontendScenes, LoadWithEveryReferenceAndBindingResolved) {
  // Each scene gets its own fixture as the start scene, so its log is not mixed with that of
  // another.
  for (const char* name : {"RegistrationScene", "IntroScen", "MenuScen"}) {
    SCOPED_TRACE(name);
    ScenesFixture f(front_end(name));
    ASSERT_TRUE(f.loaded()) << f.error_text();
    // Two frames let the components start and update, so their complaints reach the log too. The
    // search below is limited to position 0, which makes it a test for how the line begins.
    f.frames(2);
    // With no records server the menu's fetch fails, as it may; anything
    // else in the log is a fault of the scene.
    for (const std::string& line : f.log())
      EXPECT_EQ(line.rfind("network unavailable", 0), 0u) << line;
  }
}

TEST(FrontendScenes, FirstLaunchShowsTheFormAndARegisteredPlayerGoesToTheMenu) {
  // Nothing is stored, so there is no username and the form has to stay up for all three frames.
  ScenesFixture fresh(front_end("RegistrationScene"));
  ASSERT_TRUE(fresh.loaded()) << fresh.error_text();
  fresh.frames(3);
  EXPECT_EQ(fresh.scene_name(), "RegistrationScene");
  EXPECT_TRUE(fresh.active("Canvas/Form/RegistrationButton"));
  EXPECT_FALSE(fresh.active("Canvas/Form/MinLimitTxt"));
  EXPECT_FALSE(fresh.active("Canvas/Form/AlreadyTxt"));

  // Two characters are too few for a name, which brings up the minimum length message.
  fresh.get<TextField>("Canvas/Form/NameField").set_text("ab");
  ASSERT_TRUE(fresh.get<Button>("Canvas/Form/RegistrationButton").press());
  EXPECT_TRUE(fresh.active("Canvas/Form/MinLimitTxt"));
  fresh.get<TextField>("Canvas/Form/NameField").press();
  EXPECT_TRUE(fresh.active("Canvas/Form/RegistrationButton"));

  ScenesFixture registered(front_end("RegistrationScene"));
  // The name is written before the first frame, so the registration scene finds it on starting and
  // a single frame is enough to reach the menu.
  registered.runtime().settings().set_string(keys::username, "ann");
  registered.frame();
  EXPECT_EQ(registered.scene_name(), "MenuScen");
}

// "Tap the field to type" stands only over an empty field with no message
// in its place.
TEST(FrontendScenes, TheRegistrationHintGoesOnceTypedAndUnderTheServerMessage) {
  ScenesFixture f(front_end("RegistrationScene"));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  const std::string hint = "Canvas/Form/Hint";
  TextField& field = f.get<TextField>("Canvas/Form/NameField");
  // The hint is brought up to date by a frame, so a frame runs between each change to the field
  // and the check after it.
  f.frame();
  EXPECT_TRUE(f.active(hint));
  field.type_input("As");
  f.frame();
  EXPECT_FALSE(f.active(hint)) << "typed";
  field.set_text("");
  f.frame();
  EXPECT_TRUE(f.active(hint)) << "emptied again";
  // This name is long enough to be sent. There is no server to answer, so within three frames the
  // unreachable message appears.
  field.type_input("Astra");
  ASSERT_TRUE(f.get<Button>("Canvas/Form/RegistrationButton").press());
  f.frames(3);
  ASSERT_TRUE(f.active("Canvas/Form/UnreachableTxt"));
  // With the field empty again the message is the one thing left that can keep the hint away.
  field.set_text("");
  f.frame();
  EXPECT_FALSE(f.active(hint)) << "under the server message";
  // Pressing the field clears the message, so both conditions for the hint hold once more.
  field.press();
  f.frame();
  EXPECT_TRUE(f.active(hint)) << "the message went with the press on the field";
}

TEST(FrontendScenes, IntroRunsTwelveSecondsAndItsSkipButtonLeavesAtOnce) {
  ScenesFixture f(front_end("IntroScen"));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  // The length comes from the scene file, so a changed value there is caught here.
  EXPECT_EQ(f.get<intro_script>("Intro").time, 12.0f);
  f.frame();
  EXPECT_EQ(f.get<TextLabel>("Canvas/Story").text(), intro_script::kStory);
  EXPECT_FALSE(f.active("Canvas/Caption"));
  EXPECT_TRUE(f.get<AudioSource>("AlarmSound").playing());
  // One frame has run, far short of twelve seconds, so the scene change in the next frame can come
  // only from the button.
  ASSERT_TRUE(f.get<Button>("Canvas/SkipButton").press());
  f.frame();
  EXPECT_EQ(f.scene_name(), "LevelGameplayScene");
}

TEST(FrontendScenes, EachLevelSlotStartsItsOwnLevelAndTheLastSlotOnlyClicks) {
  ScenesFixture f(front_end("MenuScen"));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  // Records for levels 0 to 14 open all sixteen slots. The times differ, 10.0 to 24.0, so a label
  // wired to the wrong level would show a wrong number.
  for (int n = 0; n < 15; ++n)
    f.runtime().settings().set_float(keys::level_record(n), 10.0f + static_cast<float>(n));
  f.frame();
  ASSERT_TRUE(f.get<Button>("Canvas/MainPanel/LevelModeButton").press());
  menu_script& menu = f.get<menu_script>("Menu");
  // No frame runs inside this loop. Each press asks for the level scene, but the change waits for
  // the end of a frame, so the same menu stays loaded and all fifteen buttons can be pressed in
  // turn.
  for (int k = 0; k < 15; ++k) {
    SCOPED_TRACE(k);
    ASSERT_FALSE(menu.level_blocks[k]->active_self());
    // Goes through the button's own binding from the file, so the index stored below is the one
    // written there.
    ASSERT_TRUE(menu.level_buttons[k]->get<Button>()->press());
    EXPECT_EQ(f.runtime().settings().get_int(keys::level_index), k);
    EXPECT_EQ(menu.level_records[k]->text(), std::to_string(10 + k) + ".0");
  }
  // The loop left index 14 stored, the loading object shown and the click playing. All three are
  // put back so that what follows is the doing of slot 15 alone.
  f.runtime().settings().set_int(keys::level_index, 0);
  f.object("Canvas/Loading").set_active(false);
  f.get<AudioSource>("ClickSound").stop();
  ASSERT_FALSE(menu.level_blocks[15]->active_self()) << "level 14's record opens slot 15";
  ASSERT_TRUE(menu.level_buttons[15]->get<Button>()->press());
  EXPECT_TRUE(f.get<AudioSource>("ClickSound").playing());
  EXPECT_EQ(f.runtime().settings().get_int(keys::level_index), 0);
  EXPECT_FALSE(f.active("Canvas/Loading"));
}

TEST(FrontendScenes, MenuButtonsSwitchToTheirPanelsAndBack) {
  // Paths of a button, the panel it opens and the button that closes that panel again.
  struct Case {
    const char* open;
    const char* panel;
    const char* back;
  };
  const Case cases[] = {
      {"Canvas/MainPanel/LevelModeButton", "Canvas/LevelSelectPanel",
       "Canvas/LevelSelectPanel/BackButton"},
      {"Canvas/MainPanel/EndlessModeButton", "Canvas/EndlessPanel",
       "Canvas/EndlessPanel/BackButton"},
      {"Canvas/MainPanel/SettingsButton", "Canvas/SettingsPanel",
       "Canvas/SettingsPanel/Box/DoneButton"},
  };
  // One menu serves all cases, so each way back must leave the main panel ready for the next
  // press.
  ScenesFixture f(front_end("MenuScen"));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  f.frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    ASSERT_TRUE(f.get<Button>(c.open).press());
    EXPECT_TRUE(f.active(c.panel));
    ASSERT_TRUE(f.get<Button>(c.back).press());
    EXPECT_FALSE(f.active(c.panel));
    EXPECT_TRUE(f.active("Canvas/MainPanel"));
  }
}

TEST(FrontendScenes, TheMenuCarriesTheAdvertiseScript) {
  ScenesFixture f(front_end("MenuScen"));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  // Nothing in this test writes the value, so finding it after one frame shows that the script is
  // in the scene and has run.
  f.frame();
  EXPECT_EQ(f.runtime().settings().get_int(keys::first_login), 2);
}

// What the sound control on the main panel and the settings panel show is
// the stored state, from the first frame on and after every press.
TEST(FrontendScenes, TheMenuSoundIconsAndVolumeFollowTheStoredSetting) {
  ScenesFixture f(front_end("MenuScen"));
  ASSERT_TRUE(f.loaded()) << f.error_text();
  // Stored before the first frame, so the icons must come from the settings and not from how the
  // file draws them.
  f.runtime().settings().set_int(keys::sound_muted, 1);
  f.runtime().settings().set_float(keys::sound_volume, 0.7f);
  f.frame();
  // The icons drawn on a control: its active children's pictures.
  auto icons = [&](const std::string& control) {
    std::vector<std::string> shown;
    SceneObject& o = f.object(control);
    for (size_t i = 0; i < o.child_count(); ++i)
      if (const UiRect* r = o.child(i).get<UiRect>(); r && o.child(i).active_self())
        shown.push_back(r->background().name);
    return shown;
  };
  using Icons = std::vector<std::string>;
  const std::string main = "Canvas/MainPanel/SettingsButton";
  const std::string mute = "Canvas/SettingsPanel/Box/MuteButton";
  const std::string volume = "Canvas/SettingsPanel/Box/VolumeTxt";
  EXPECT_EQ(icons(main), Icons{"icon_sound_off"});
  ASSERT_TRUE(f.get<Button>(main).press());
  EXPECT_EQ(icons(mute), Icons{"icon_sound_off"});
  EXPECT_EQ(f.get<TextLabel>(volume).text(), "Muted (70%)");
  // Steps the volume from 0.7 to 0.6 while muted. The sound stays muted and the label follows the
  // new value.
  ASSERT_TRUE(f.get<Button>("Canvas/SettingsPanel/Box/VolumeDownButton").press());
  EXPECT_EQ(f.get<TextLabel>(volume).text(), "Muted (60%)") << "a step while muted is seen";
  // Unmuting brings back the stepped volume, 60%, and both controls change their icon without a
  // frame in between.
  ASSERT_TRUE(f.get<Button>(mute).press());
  EXPECT_EQ(icons(mute), Icons{"icon_sound_on"});
  EXPECT_EQ(icons(main), Icons{"icon_sound_on"});
  EXPECT_EQ(f.get<TextLabel>(volume).text(), "Volume 60%");
}

}  // namespace
}  // namespace orbit
