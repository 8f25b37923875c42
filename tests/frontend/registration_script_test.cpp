// Registration: the stored name decides between form and menu, the name
// rule in UTF-16 units, the form's states (the button waiting while a
// registration is on its way), the outcomes of the exchange and the network
// window.
#include "frontend/registration_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/components/audio_source.h"
#include "engine/components/button.h"
#include "engine/components/text_field.h"
#include "engine/components/text_label.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "frontend/scenes_fixture.h"
#include "storage/stored_keys.h"

namespace orbit {
namespace {

using testing::ScenesFixture;

// Takes the registration form through its states in a small scene with empty menu and intro scenes
// behind it. Input goes through the real button and field, so their bindings to the script are
// exercised too. No records server answers here, so a sent name ends in a failure after a few
// frames; refusal and success are produced by calling the script's outcome methods directly. The
// stored name is read in the first frame, so it has to be written before that.
const char* const kRegistrationScene = R"({"objects": [
  {"name": "Registration", "components": [{"type": "registration_script",
    "min_limit_txt": "Form/TooShort", "already_txt": "Form/Taken", "username": "Form/Name",
    "clic_sound": "Click", "registration_btn": "Form/Submit", "loading": "Loading",
    "internet_lose_window": "NoNetwork", "unreachable_txt": "Form/Unreachable",
    "waiting_label": "Waiting..."}]},
  {"name": "Form", "children": [
    {"name": "Name", "components": [{"type": "TextField", "on_press_target": "Registration",
      "on_press_component": "registration_script", "on_press_operation": "OnPressField"}]},
    {"name": "Submit", "components": [{"type": "Button", "target": "Registration",
      "component": "registration_script", "operation": "Registration"},
      {"type": "TextLabel", "text": "Start"}]},
    {"name": "TooShort", "active": false},
    {"name": "Taken", "active": false},
    {"name": "Unreachable", "active": false}
  ]},
  {"name": "Click", "components": [{"type": "AudioSource", "clip": "click"}]},
  {"name": "Loading", "active": false},
  {"name": "NoNetwork", "active": false}
]})";

class RegistrationTest : public ::testing::Test {
 protected:
  // An empty name stores nothing, as on a first launch. A test that has to watch the first frame
  // passes false and runs it itself.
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
  Button& button() { return f_->get<Button>("Form/Submit"); }
  std::string button_text() { return f_->get<TextLabel>("Form/Submit").text(); }
  // Enters the name and presses the real button. The press must be accepted, so this cannot be
  // used while the button is waiting or hidden. The click is stopped first, so that a playing
  // click afterwards comes from the press.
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
  // Three UTF-16 units are the limit. The two CJK characters are 6 bytes but 2 units, so counting
  // bytes would wrongly accept them. The rocket and a letter are 2 characters but 3 units, so
  // counting characters would wrongly refuse them.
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
    // Has to be set before the first frame: for a registered player Loading shows in that same
    // frame, and the scene is gone at its end.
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
  // No routine was started, so no exchange is under way.
  EXPECT_EQ(f().scene().pending_routines(), 0u);
  // The first line is read only when the check fails, and then the log is not empty. An attempted
  // exchange would have logged its failure by now.
  EXPECT_TRUE(f().log().empty()) << f().log()[0];
  EXPECT_FALSE(f().active("Form/Taken"));
}

TEST_F(RegistrationTest, PressingTheFieldClearsTheMessagesAndRestoresTheButton) {
  open();
  submit("ab");
  // Switched on by hand, since a refusal cannot be had without a server; one press has to clear
  // both messages.
  f().object("Form/Taken").set_active(true);
  click().stop();
  // Goes through the field's own binding to OnPressField.
  field().press();
  EXPECT_FALSE(f().active("Form/TooShort"));
  EXPECT_FALSE(f().active("Form/Taken"));
  EXPECT_TRUE(f().active("Form/Submit"));
  EXPECT_TRUE(click().playing());
}

// Without a records server the exchange fails: the error is logged, the
// can't-reach text shows, nothing is stored and the button is back to try
// again. While the exchange is on its way the button waits in place.
TEST_F(RegistrationTest, ThreeCharactersAreSentAndWithoutAServerTheFormComesBack) {
  open();
  submit("ann");
  // The routine starts with the press but needs frames to finish, so the waiting state can be
  // checked before any frame runs.
  EXPECT_EQ(f().scene().pending_routines(), 1u) << "the exchange is on its way";
  EXPECT_FALSE(f().active("Form/TooShort"));
  EXPECT_TRUE(f().active("Form/Submit"));
  EXPECT_FALSE(button().interactable());
  EXPECT_EQ(button_text(), "Waiting...");
  // This is what keeps a double press from sending the same name twice.
  EXPECT_FALSE(button().press()) << "a waiting button takes no presses";
  // Enough frames for the exchange to fail and for the form to be restored.
  f().frames(3);
  EXPECT_TRUE(f().active("Form/Unreachable"));
  EXPECT_FALSE(f().active("Form/Taken"));
  EXPECT_TRUE(f().active("Form/Submit"));
  EXPECT_TRUE(button().interactable());
  EXPECT_EQ(button_text(), "Start");
  // A name is stored only on success; otherwise the next launch would go to the menu unregistered.
  EXPECT_FALSE(f().runtime().settings().has(keys::username));
  EXPECT_EQ(f().log().size(), 1u);
  EXPECT_EQ(f().scene_name(), "RegistrationScene");

  // Trying again hides the old message while the new try waits.
  ASSERT_TRUE(button().press());
  EXPECT_FALSE(f().active("Form/Unreachable"));
  EXPECT_EQ(button_text(), "Waiting...");
  f().frames(3);
  EXPECT_TRUE(f().active("Form/Unreachable"));
}

// The two outcomes that are not a success, as the routine reports them.
TEST_F(RegistrationTest, ARefusalShowsTakenAndHidesTheButtonAFailureShowsCantReach) {
  struct Case {
    bool refused;
    const char* shown;
    const char* hidden;
    bool button_shown;
  };
  // A refusal hides the button until the field is pressed, since the same name would be refused
  // again. A failure leaves it in place for another try.
  const Case cases[] = {{true, "Form/Taken", "Form/Unreachable", false},
                        {false, "Form/Unreachable", "Form/Taken", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    open();
    // No frame follows, so the routine started here does not get to report, and the single log
    // line comes from the direct call below.
    submit("ann");
    --script().registrations_in_flight;  // as the routine does before it reports
    if (c.refused)
      script().registration_refused("HTTP/1.1 409 Conflict");
    else
      script().registration_failed("HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(f().log().size(), 1u);
    EXPECT_TRUE(f().active(c.shown));
    EXPECT_FALSE(f().active(c.hidden));
    EXPECT_EQ(f().active("Form/Submit"), c.button_shown);
    // With no registration left in flight, either outcome ends the waiting state, even where the
    // button is hidden.
    EXPECT_EQ(button_text(), "Start");
    EXPECT_TRUE(button().interactable());
    EXPECT_FALSE(f().runtime().settings().has(keys::username));
    // A press on the field clears either message and brings the button back.
    field().press();
    EXPECT_FALSE(f().active(c.shown));
    EXPECT_TRUE(f().active("Form/Submit"));
  }
}

// A press on the field while a try waits gives the button back, so a second
// registration can go out before the first is answered.
TEST_F(RegistrationTest, PressingTheFieldWhileWaitingGivesTheButtonBack) {
  open();
  submit("ann");
  ASSERT_FALSE(button().interactable());
  field().press();
  EXPECT_TRUE(button().interactable());
  EXPECT_EQ(button_text(), "Start");
  ASSERT_TRUE(button().press());
  // The first exchange is not cancelled, so both are pending and both may still report.
  EXPECT_EQ(f().scene().pending_routines(), 2u);
}

TEST_F(RegistrationTest, FirstSuccessStoresTheSentNameWithItsSecretAndLeavesForTheIntro) {
  open();
  field().set_text("bob");  // edited after "ann" was sent
  // The sent name is passed along with its secret, so the later edit of the field cannot pair the
  // secret with another name.
  script().registration_accepted("ann", "secret-of-ann");
  EXPECT_EQ(f().runtime().settings().get_string(keys::username), "ann");
  EXPECT_EQ(f().runtime().settings().get_string(keys::user_token), "secret-of-ann");
  EXPECT_TRUE(f().active("Loading"));
  EXPECT_TRUE(script().once);
  // With two tries in flight a second success can arrive. The once flag makes it a no-op: name and
  // secret stay a matching pair and nothing more is logged.
  script().registration_accepted("bob", "secret-of-bob");
  EXPECT_EQ(f().runtime().settings().get_string(keys::username), "ann");
  EXPECT_EQ(f().runtime().settings().get_string(keys::user_token), "secret-of-ann");
  EXPECT_EQ(f().log(), std::vector<std::string>{"registration succes"});
  f().frame();
  // A new player goes to the intro; only a name found at launch leads straight to the menu.
  EXPECT_EQ(f().scene_name(), "IntroScen");
}

TEST_F(RegistrationTest, NetworkWindowShowsWhileUnreachableAndStays) {
  open();
  f().runtime().device().set_network_reachable(false);
  // Reachability is looked at in the frame, so one is needed before the window shows.
  f().frame();
  EXPECT_TRUE(f().active("NoNetwork"));
  f().runtime().device().set_network_reachable(true);
  f().frames(3);
  EXPECT_TRUE(f().active("NoNetwork"));
  EXPECT_TRUE(f().active("Form/Submit")) << "nothing else in the form changes";
}

}  // namespace
}  // namespace orbit
