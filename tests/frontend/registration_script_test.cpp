// Registration: the stored name decides between form and menu, the name
// rule in UTF-16 units, the form's states, the outcomes of the exchange and
// the network window.
#include "frontend/registration_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/components/audio_source.h"
#include "engine/components/button.h"
#include "engine/components/text_field.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "frontend/scenes_fixture.h"
#include "storage/stored_keys.h"

namespace orbit {
namespace {

using testing::ScenesFixture;

const char* const kRegistrationScene = R"({"objects": [
  {"name": "Registration", "components": [{"type": "registration_script",
    "min_limit_txt": "Form/TooShort", "already_txt": "Form/Taken", "username": "Form/Name",
    "clic_sound": "Click", "registration_btn": "Form/Submit", "loading": "Loading",
    "internet_lose_window": "NoNetwork"}]},
  {"name": "Form", "children": [
    {"name": "Name", "components": [{"type": "TextField", "on_press_target": "Registration",
      "on_press_component": "registration_script", "on_press_operation": "OnPressField"}]},
    {"name": "Submit", "components": [{"type": "Button", "target": "Registration",
      "component": "registration_script", "operation": "Registration"}]},
    {"name": "TooShort", "active": false},
    {"name": "Taken", "active": false}
  ]},
  {"name": "Click", "components": [{"type": "AudioSource", "clip": "click"}]},
  {"name": "Loading", "active": false},
  {"name": "NoNetwork", "active": false}
]})";

class RegistrationTest : public ::testing::Test {
 protected:
  void open(const std::string& stored_name = "", bool run_first_frame = true) {
    f_ = std::make_unique<ScenesFixture>(
        std::vector<std::pair<std::string, std::string>>{{"RegistrationScene", kRegistrationScene},
                                                         {"MenuScen", testing::kEmptyScene},
                                                         {"IntroScen", testing::kEmptyScene}});
    ASSERT_TRUE(f_->loaded()) << f_->error_text();
    if (!stored_name.empty()) f_->runtime().settings().set_string(keys::username, stored_name);
    if (run_first_frame) f_->frame();
  }
  ScenesFixture& f() { return *f_; }
  registration_script& script() { return f_->get<registration_script>("Registration"); }
  TextField& field() { return f_->get<TextField>("Form/Name"); }
  AudioSource& click() { return f_->get<AudioSource>("Click"); }
  void submit(const std::string& name) {
    field().set_text(name);
    click().stop();
    ASSERT_TRUE(f_->get<Button>("Form/Submit").press());
  }
  std::unique_ptr<ScenesFixture> f_;
};

TEST_F(RegistrationTest, AStoredNameOfThreeUnitsOrMoreGoesToTheMenu) {
  struct Case {
    const char* name;
    bool registered;
  };
  const Case cases[] = {
      {"", false},
      {"ab", false},
      {"abc", true},
      {"\xE6\x97\xA5\xE6\x9C\xAC", false},  // two CJK characters: 2 units
      {"\xF0\x9F\x9A\x80"
       "a",
       true},         // rocket emoji (2 units) and a letter
      {"a b", true},  // spaces count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.name, false);
    bool loading_shown = false;
    f().on_draw([&](Scene& s) { loading_shown = s.find_path("Loading")->active_self(); });
    f().frame();
    EXPECT_EQ(loading_shown, c.registered);
    EXPECT_EQ(f().scene_name(), c.registered ? "MenuScen" : "RegistrationScene");
  }
}

TEST_F(RegistrationTest, TooShortNameShowsTheHintHidesTheButtonAndSendsNothing) {
  open();
  submit("ab");
  EXPECT_TRUE(f().active("Form/TooShort"));
  EXPECT_FALSE(f().active("Form/Submit"));
  EXPECT_TRUE(click().playing());
  f().frames(3);
  EXPECT_EQ(f().scene().pending_routines(), 0u);
  EXPECT_TRUE(f().log().empty()) << f().log()[0];
  EXPECT_FALSE(f().active("Form/Taken"));
}

TEST_F(RegistrationTest, PressingTheFieldClearsTheMessagesAndRestoresTheButton) {
  open();
  submit("ab");
  f().object("Form/Taken").set_active(true);
  click().stop();
  field().press();
  EXPECT_FALSE(f().active("Form/TooShort"));
  EXPECT_FALSE(f().active("Form/Taken"));
  EXPECT_TRUE(f().active("Form/Submit"));
  EXPECT_TRUE(click().playing());
}

// Without a reachable records server the exchange fails: the error is
// logged, `already_txt` shows, nothing is stored and the form stays.
TEST_F(RegistrationTest, ThreeCharactersAreSentAndAFailedExchangeShowsAlreadyTaken) {
  open();
  submit("ann");
  EXPECT_EQ(f().scene().pending_routines(), 1u) << "the exchange is on its way";
  EXPECT_FALSE(f().active("Form/TooShort"));
  EXPECT_FALSE(f().active("Form/Submit"));
  f().frames(3);
  EXPECT_TRUE(f().active("Form/Taken"));
  EXPECT_FALSE(f().runtime().settings().has(keys::username));
  EXPECT_FALSE(f().log().empty());
  EXPECT_EQ(f().scene_name(), "RegistrationScene");
}

TEST_F(RegistrationTest, FailureLogsTheErrorTextAndShowsAlreadyTaken) {
  open();
  script().registration_failed("HTTP/1.1 409 Conflict");
  EXPECT_EQ(f().log(), std::vector<std::string>{"HTTP/1.1 409 Conflict"});
  EXPECT_TRUE(f().active("Form/Taken"));
  EXPECT_FALSE(f().runtime().settings().has(keys::username));
}

TEST_F(RegistrationTest, FirstSuccessStoresTheSentNameWithItsSecretAndLeavesForTheIntro) {
  open();
  field().set_text("bob");  // edited after "ann" was sent
  script().registration_accepted("ann", "secret-of-ann");
  EXPECT_EQ(f().runtime().settings().get_string(keys::username), "ann");
  EXPECT_EQ(f().runtime().settings().get_string(keys::user_token), "secret-of-ann");
  EXPECT_TRUE(f().active("Loading"));
  EXPECT_TRUE(script().once);
  script().registration_accepted("bob", "secret-of-bob");
  EXPECT_EQ(f().runtime().settings().get_string(keys::username), "ann");
  EXPECT_EQ(f().runtime().settings().get_string(keys::user_token), "secret-of-ann");
  EXPECT_EQ(f().log(), std::vector<std::string>{"registration succes"});
  f().frame();
  EXPECT_EQ(f().scene_name(), "IntroScen");
}

TEST_F(RegistrationTest, NetworkWindowShowsWhileUnreachableAndStays) {
  open();
  f().runtime().device().set_network_reachable(false);
  f().frame();
  EXPECT_TRUE(f().active("NoNetwork"));
  f().runtime().device().set_network_reachable(true);
  f().frames(3);
  EXPECT_TRUE(f().active("NoNetwork"));
  EXPECT_TRUE(f().active("Form/Submit")) << "nothing else in the form changes";
}

}  // namespace
}  // namespace orbit
