// The menu: slots opened from the stored best times, slot presses, the
// panels, the record holder from a rating reply, the network window, the
// maker's pages and the advertising timer.
#include "frontend/menu_script.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/ads/house_ad_provider.h"
#include "engine/components/audio_source.h"
#include "engine/components/text_label.h"
#include "engine/reflection.h"
#include "engine/settings_store.h"
#include "frontend/scenes_fixture.h"
#include "records/daily_course.h"
#include "storage/stored_keys.h"

namespace orbit {
namespace {

using nlohmann::json;
using testing::ScenesFixture;

// Runs the menu script frame by frame against a small scene built as JSON. A test opens the menu
// over chosen stored values, calls an operation directly, and then reads object flags, label
// texts, settings, the log or the current scene. A label still holding this text is one the menu
// has not written to, which is how tests tell "left alone" from "set to empty". Scene changes take
// effect at the end of a frame, so tests check immediate effects first and run a frame before
// asking for the scene name.
const char* const kUntouched = "scene text";

// The brace depth matters: the outer pair makes "components" an array holding one object. With one
// pair fewer it would become a bare object instead of a list.
json label(const std::string& name, const std::string& text) {
  return {{"name", name}, {"components", {{{"type", "TextLabel"}, {"text", text}}}}};
}

// An object with no components; its active flag is all that the tests look at.
json plain(const std::string& name, bool active) {
  return {{"name", name}, {"active", active}};
}

// The menu as the real scene wires it, without layout or art: every slot
// locked (cover shown, button hidden) and every label with its scene text.
std::string menu_scene() {
  json slots = json::array();
  json blocks = json::array(), buttons = json::array(), records = json::array();
  // Sixteen slots stand over fifteen levels. Records run from 0 to 14, and slot 15 exists because
  // finishing level 14 opens the slot after it.
  for (int k = 0; k < 16; ++k) {
    const std::string n = std::to_string(k);
    slots.push_back(plain("Lock_" + n, true));
    slots.push_back(plain("Button_" + n, false));
    blocks.push_back("LevelSelect/Lock_" + n);
    buttons.push_back("LevelSelect/Button_" + n);
    if (k < 15) {
      slots.push_back(label("Record_" + n, kUntouched));
      records.push_back("LevelSelect/Record_" + n);
    }
  }
  json endless = plain("Endless", false);
  endless["children"] = {label("HolderName", kUntouched), label("HolderScore", kUntouched),
                         label("MyBest", kUntouched), label("DailyWhen", kUntouched)};
  // The panel starts hidden, as the player first sees the main one. Its children carry their own
  // flags regardless.
  json level_select = plain("LevelSelect", false);
  level_select["children"] = slots;
  // References are written as paths from the scene root, so children need their parent's name in
  // front, such as "Endless/MyBest". The three arrays are in slot order, so position k in each
  // belongs to slot k.
  json menu = {{"name", "Menu"},
               {"components",
                {{{"type", "menu_script"},
                  {"level_enviroment", "LevelSelect"},
                  {"main_enviroment", "Main"},
                  {"edless_runner_enviroment", "Endless"},
                  {"edless_recordsmen_name", "Endless/HolderName"},
                  {"edless_recordsmen_score", "Endless/HolderScore"},
                  {"my_edless_record_txt", "Endless/MyBest"},
                  {"mouse_click_sound", "Click"},
                  {"endelss_mode_nebula", "EndlessNebula"},
                  {"level_mode_nebula", "LevelNebula"},
                  {"tiko_brum_for_endess", "Hero"},
                  {"daily_when_txt", "Endless/DailyWhen"},
                  {"internet_lose_window", "NoNetwork"},
                  {"loading", "Loading"},
                  {"level_blocks", blocks},
                  {"level_records", records},
                  {"level_buttons", buttons}}}}};
  // The flags here are the menu's resting state: main panel and level nebula shown, everything
  // else hidden. The panel test expects the same picture at the start and after each way back.
  json objects = {
      menu,
      {{"name", "Click"}, {"components", {{{"type", "AudioSource"}, {"clip", "click"}}}}},
      plain("Main", true),
      level_select,
      endless,
      plain("LevelNebula", true),
      plain("EndlessNebula", false),
      plain("Hero", false),
      plain("NoNetwork", false),
      plain("Loading", false)};
  return json{{"objects", objects}}.dump();
}

// Notes the stored level index when the level scene starts, to show that
// the menu stored it before the scene changed.
class level_start_probe : public Behaviour {
 public:
  // The name under which the inline level scene asks for this component.
  static constexpr const char* type_name = "level_start_probe";
  static void describe(Reflector<level_start_probe>&) {}
  // The value is static so that it outlives the scene holding the probe. It also outlives a test,
  // so a test must reset it first; -1 is no level index and means the probe has not started.
  static int32_t& seen() {
    static int32_t value = -1;
    return value;
  }
  void start() override { seen() = settings().get_int(keys::level_index); }
};

// The level scene in open() names the probe, so its type has to be registered beside the game's
// own before the scenes load.
void register_with_probe(TypeRegistry& types) {
  register_game_types(types);
  types.add<level_start_probe>();
}

// Holds one running fixture, which open() replaces. References obtained from menu(), click() or
// settings() belong to the current fixture and must not be kept across another open().
class MenuTest : public ::testing::Test {
 protected:
  // Stored values are written before the menu's first frame, as a previous
  // run would have left them.
  void open(const std::map<int, float>& records = {}, int32_t edless_record = 0,
            AdProvider* ads = nullptr) {
    // Opening again within one test starts from new settings. The slot cases depend on this: a
    // record left from the case before would open an extra slot.
    f_ = std::make_unique<ScenesFixture>(
        std::vector<std::pair<std::string, std::string>>{
            {"MenuScen", menu_scene()},
            {"LevelGameplayScene",
             R"({"objects": [{"name": "Probe", "components": [{"type": "level_start_probe"}]}]})"},
            {"EdlessModeGameplay", testing::kEmptyScene}},
        register_with_probe);
    ASSERT_TRUE(f_->loaded()) << f_->error_text();
    for (auto [level, time] : records) settings().set_float(keys::level_record(level), time);
    // Zero means "nothing stored": the key stays absent, as it would for a player who has never
    // finished an endless run.
    if (edless_record) settings().set_int(keys::edless_record, edless_record);
    // Set before the first frame because the menu makes its first ad request on starting; the ad
    // tests count that request.
    f_->runtime().services().ads = ads;
    f_->frame();
  }
  ScenesFixture& f() { return *f_; }
  menu_script& menu() { return f_->get<menu_script>("Menu"); }
  SettingsStore& settings() { return f_->runtime().settings(); }
  AudioSource& click() { return f_->get<AudioSource>("Click"); }
  std::string text(const std::string& path) { return f_->get<TextLabel>(path).text(); }
  // Collects the slots whose cover is hidden and checks that the button is shown exactly when the
  // cover is not. The level panel may still be closed at this point, so the answer rests on each
  // object's own flag.
  std::set<int> open_slots() {
    std::set<int> open;
    for (int k = 0; k < 16; ++k) {
      const bool unlocked = !f_->active("LevelSelect/Lock_" + std::to_string(k));
      EXPECT_EQ(unlocked, f_->active("LevelSelect/Button_" + std::to_string(k)))
          << "slot " << k << ": cover and button disagree";
      if (unlocked) open.insert(k);
    }
    return open;
  }

  std::unique_ptr<ScenesFixture> f_;
};

// --- slots

TEST_F(MenuTest, OpensTheSlotAfterEachLevelWithARecordAndLabelsOnlyThose) {
  // A record for level n opens slot n + 1 and nothing else, while slot 0 is open without any
  // record. With records for 0 and 2, slots 0, 1 and 3 open and slot 2 stays locked, because level
  // 1 has no record.
  struct Case {
    const char* what;
    std::map<int, float> records;
    std::set<int> open;
    std::map<int, std::string> labels;  // every other label keeps the scene's text
  };
  // Times are shown with one decimal. 61.25 is exact in binary and so a true tie, which the label
  // must round up to 61.3; a formatter that rounds ties to even would give 61.2.
  const Case cases[] = {
      {"fresh install", {}, {0}, {}},
      {"level 0 in 2.34 s", {{0, 2.34f}}, {0, 1}, {{0, "2.3"}}},
      {"levels 0 and 2 only", {{0, 5.0f}, {2, 3.5f}}, {0, 1, 3}, {{0, "5.0"}, {2, "3.5"}}},
      {"a record without the one before it", {{5, 7.0f}}, {0, 6}, {{5, "7.0"}}},
      {"the last level", {{14, 61.25f}}, {0, 15}, {{14, "61.3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.records);
    EXPECT_EQ(open_slots(), c.open);
    // Labels without a record must keep the scene's text, so a menu that wrote "0.0" into them
    // would fail here.
    for (int n = 0; n < 15; ++n) {
      auto it = c.labels.find(n);
      EXPECT_EQ(text("LevelSelect/Record_" + std::to_string(n)),
                it == c.labels.end() ? kUntouched : it->second)
          << "label " << n;
    }
  }
}

TEST_F(MenuTest, ShowsThePlayersOwnEndlessBestAsAWholeNumber) {
  // With nothing stored the label becomes "0" and does not keep the scene's text, unlike the level
  // labels.
  open();
  EXPECT_EQ(text("Endless/MyBest"), "0");
  open({}, 57);
  EXPECT_EQ(text("Endless/MyBest"), "57");
}

TEST_F(MenuTest, LockedSlotPlaysOnlyTheClick) {
  // Level 0's record opens slots 0 and 1, so slot 3 is locked.
  open({{0, 4.0f}});
  menu().level_mode_btn();
  // Opening the level panel plays the click too. Stopping it here makes the later check speak for
  // the slot press alone.
  click().stop();
  menu().level_btn(3);
  EXPECT_TRUE(click().playing());
  EXPECT_FALSE(f().active("Loading"));
  EXPECT_FALSE(settings().has(keys::level_index));
  // A requested scene change would happen in this frame, so staying on the menu shows that none
  // was requested.
  f().frame();
  EXPECT_EQ(f().scene_name(), "MenuScen");
}

TEST_F(MenuTest, OpenSlotStoresTheLevelIndexBeforeTheLevelSceneStarts) {
  // Level 2's record alone is enough to open slot 3.
  open({{2, 9.0f}});
  menu().level_mode_btn();
  click().stop();
  // Clears what an earlier run in the same process may have left.
  level_start_probe::seen() = -1;
  menu().level_btn(3);
  EXPECT_TRUE(click().playing());
  EXPECT_TRUE(f().active("Loading"));
  // Checked before any frame runs, so the index is stored during the press itself.
  EXPECT_EQ(settings().get_int(keys::level_index), 3);
  f().frame();  // the scene changes at the end of this frame
  ASSERT_EQ(f().scene_name(), "LevelGameplayScene");
  // The new scene's components start in this frame, and the probe then notes the index it finds.
  f().frame();
  EXPECT_EQ(level_start_probe::seen(), 3);
}

TEST_F(MenuTest, AnIndexOutsideTheLevelsIsRefusedWithALogLine) {
  // Level 14's record opens slot 15, so index 15 is refused for having no level behind it and not
  // for being locked. The other two values lie below the first slot and far beyond the last.
  open({{14, 30.0f}});
  menu().level_mode_btn();
  for (int32_t index : {15, -1, 1000}) {
    SCOPED_TRACE(index);
    // Cleared on each pass, so the comparison below demands exactly one line, for this index.
    f().runtime().log().clear();
    menu().level_btn(index);
    EXPECT_FALSE(f().active("Loading"));
    EXPECT_FALSE(settings().has(keys::level_index));
    EXPECT_EQ(f().log(), std::vector<std::string>{"level_btn: no level " + std::to_string(index)});
  }
}

// --- panels

TEST_F(MenuTest, PanelOperationsSwitchPanelsBackdropsAndHeroAndClick) {
  // One operation with the complete expected picture after it, so an object that should not have
  // changed is checked as well.
  struct Step {
    void (menu_script::*operation)();
    const char* name;
    std::map<std::string, bool> shown;
  };
  const std::map<std::string, bool> main_shown = {{"Main", true},           {"LevelSelect", false},
                                                  {"Endless", false},       {"LevelNebula", true},
                                                  {"EndlessNebula", false}, {"Hero", false}};
  // Copies the resting state and overrides the named entries, leaving main_shown itself as it was.
  auto with = [&](std::map<std::string, bool> changes) {
    auto m = main_shown;
    for (auto& [k, v] : changes) m[k] = v;
    return m;
  };
  // The order matters: the steps run on one menu, each starting where the last one ended, so a way
  // back is tested from the panel it belongs to.
  const Step steps[] = {
      {&menu_script::level_mode_btn, "level_mode_btn",
       with({{"Main", false}, {"LevelSelect", true}})},
      {&menu_script::Back_for_level_enviroment_btn, "Back_for_level_enviroment_btn", main_shown},
      {&menu_script::edless_runner_mode_btn, "edless_runner_mode_btn",
       with({{"Main", false},
             {"Endless", true},
             {"LevelNebula", false},
             {"EndlessNebula", true},
             {"Hero", true}})},
      {&menu_script::Back_for_edless_runner_mode_btn, "Back_for_edless_runner_mode_btn",
       main_shown},
  };
  open();
  for (auto& [path, shown] : main_shown) EXPECT_EQ(f().active(path), shown) << "at start: " << path;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // Otherwise the click of the previous step could still be playing and hide a silent operation.
    click().stop();
    (menu().*s.operation)();
    EXPECT_TRUE(click().playing());
    for (auto& [path, shown] : s.shown) EXPECT_EQ(f().active(path), shown) << path;
  }
}

TEST_F(MenuTest, PlayEndlessShowsLoadingAndLoadsEndlessMode) {
  open();
  // Loading has to show at once, while the scene changes at the end of the following frame.
  menu().play_edless_runner_mode();
  EXPECT_TRUE(f().active("Loading"));
  EXPECT_TRUE(click().playing());
  f().frame();
  EXPECT_EQ(f().scene_name(), "EdlessModeGameplay");
}

TEST_F(MenuTest, TheDailyChoiceShowsTheDayAndFixesItsCourseWhenPressed) {
  open();
  // This is 65 seconds before midnight. The time left is rounded up to whole minutes, so 65
  // seconds read as 2 minutes and, 64 seconds later, the last second reads as 1.
  int64_t now = 20821 * records::kSecondsPerDay + 86400 - 65;  // 2027-01-03 23:58:55 UTC
  // The clock captures now by reference, so changing the variable below moves the menu's time.
  f().runtime().services().utc_clock = [&now] { return now; };
  f().frame();
  EXPECT_EQ(text("Endless/DailyWhen"), "2027-01-03  0 h 02 min left");
  now += 64;
  f().frame();
  EXPECT_EQ(text("Endless/DailyWhen"), "2027-01-03  0 h 01 min left");

  // Pressed a second before midnight, loaded after it: the day pressed.
  menu().play_daily_run();
  EXPECT_TRUE(f().active("Loading"));
  // One second was left, so this lands 4 seconds into day 20822. The seed must still be that of
  // day 20821, which shows it was fixed by the press and not by the load.
  now += 5;
  f().frame();
  EXPECT_EQ(f().scene_name(), "EdlessModeGameplay");
  EXPECT_EQ(f().scene().seed(), records::daily_seed(20821));

  // The ordinary choice keeps drawing its course as before.
  open();
  menu().play_edless_runner_mode();
  f().frame();
  EXPECT_EQ(f().scene_name(), "EdlessModeGameplay");
  // No day is found for the seed, so the ordinary run did not pick up a daily course.
  EXPECT_EQ(records::daily_day(f().scene().seed()), std::nullopt);
}

TEST_F(MenuTest, PageButtonsOpenTheBuildsAddressesUnchanged) {
  struct Case {
    void (menu_script::*operation)();
    std::string url;
  };
  open();
  auto& build = f().runtime().services().build;
  // The query with its "?" and "&" would show up any escaping or trimming on the way to the
  // device.
  build.facebook_url = "https://facebook.example/orbit?a=1&b=2";
  build.instagram_url = "https://instagram.example/orbit";
  build.more_games_url = "https://games.example/";
  const Case cases[] = {{&menu_script::FacebookBtn, build.facebook_url},
                        {&menu_script::instagramBtn, build.instagram_url},
                        {&menu_script::moreGamebtn, build.more_games_url}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    click().stop();
    (menu().*c.operation)();
    EXPECT_TRUE(click().playing());
    EXPECT_EQ(f().runtime().device().opened_urls().back(), c.url);
  }
}

// --- the endless record holder

TEST_F(MenuTest, RecordHolderLabelsComeFromTheFirstEntryOfTheReply) {
  // The reply is split at "/": piece 0 is the name and piece 1 the score. logs_missing_score marks
  // replies that have no piece 1 at all.
  struct Case {
    const char* reply;
    std::vector<std::string> pieces;
    std::string name, score;
    bool logs_missing_score;
  };
  // A trailing slash yields an empty last piece, and an empty reply yields one empty piece, not
  // none. So "Ann/" has an empty score, which is shown without complaint, while "Ann" has no
  // score, which leaves the label alone and logs a line.
  const Case cases[] = {
      {"Ann/57/Bob/40/", {"Ann", "57", "Bob", "40", ""}, "Ann", "57", false},
      {"Ann/57", {"Ann", "57"}, "Ann", "57", false},
      {"Ann", {"Ann"}, "Ann", kUntouched, true},
      {"", {""}, "", kUntouched, true},
      {"Ann/", {"Ann", ""}, "Ann", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // A new menu for each reply, since the untouched score label can be recognised only if no
    // earlier reply has written to it.
    open();
    // Drops what starting the menu may have logged, so the count below covers this reply.
    f().runtime().log().clear();
    menu().show_endless_board(c.reply);
    EXPECT_EQ(menu().response, c.pieces);
    EXPECT_EQ(text("Endless/HolderName"), c.name);
    EXPECT_EQ(text("Endless/HolderScore"), c.score);
    EXPECT_EQ(text("Endless/MyBest"), "0");
    EXPECT_EQ(f().log().size(), c.logs_missing_score ? 1u : 0u);
    if (c.logs_missing_score) {
      EXPECT_NE(f().log()[0].find("piece 1"), std::string::npos) << f().log()[0];
    }
  }
}

// --- the network window

TEST_F(MenuTest, NetworkWindowShowsFromTheNextFrameAndStays) {
  open();
  f().frames(3);
  EXPECT_FALSE(f().active("NoNetwork"));
  // Losing the network does nothing by itself; the menu notices on its next frame.
  f().runtime().device().set_network_reachable(false);
  EXPECT_FALSE(f().active("NoNetwork"));
  f().frame();
  EXPECT_TRUE(f().active("NoNetwork"));
  // The window must not close by itself once the network is back.
  f().runtime().device().set_network_reachable(true);
  f().frames(5);
  EXPECT_TRUE(f().active("NoNetwork"));
  EXPECT_TRUE(f().active("Main")) << "nothing else changes";
}

// --- advertising

class MenuAdsTest : public MenuTest {
 protected:
  // Runs frames until `seconds` of frame time have passed, noting when the
  // provider's show count went up. The frame moves the provider's clock.
  std::vector<double> show_times(HouseAdProvider& ads, double seconds) {
    // Times count from this call. t is the time before a frame runs, so a show seen after it is
    // noted at t + dt.
    std::vector<double> times;
    const float dt = f().runtime().frame_time;
    int shows = ads.shows();
    for (double t = 0; t < seconds; t += dt) {
      f().frame();
      if (ads.shows() != shows) times.push_back(t + dt);
      shows = ads.shows();
    }
    return times;
  }
};

TEST_F(MenuAdsTest, AttemptsAboutFiveThenEveryFifteenSecondsAndRequestsAfterEachShow) {
  HouseAdProvider ads(AdMode::instant);
  open({}, 0, &ads);
  const auto times = show_times(ads, 40);
  // Due moments fall near 5, 20 and 35 seconds; the next, at 50, lies beyond the forty that are
  // run.
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[0], 5.0, 0.05);
  EXPECT_NEAR(times[1], 20.0, 0.1);
  EXPECT_NEAR(times[2], 35.0, 0.1);
  // One request on start and a fresh one after every show.
  EXPECT_EQ(ads.requests(), 4);
}

TEST_F(MenuAdsTest, AnAttemptWithNothingLoadedOnlyResetsTheTimer) {
  // This provider never has an ad ready, so the due moments pass without a show and the startup
  // request stays the only one.
  HouseAdProvider ads(AdMode::never);
  open({}, 0, &ads);
  EXPECT_EQ(ads.requests(), 1);
  EXPECT_TRUE(show_times(ads, 40).empty());
  EXPECT_EQ(ads.requests(), 1) << "no new request without a show";
  EXPECT_LT(menu().advesrtise_time, 0.0f) << "the timer was reset by the attempts";
}

// A due ad waits while the player is pressing: every press, on a control or
// not, and a held pointer put it off until half a second without one.
TEST_F(MenuAdsTest, ADueAdWaitsUntilThePlayerHasBeenIdleForHalfASecond) {
  // A tap reaches the game as a free press, a control press as a position without the pressed
  // flag, and a hold as the held flag on every frame.
  enum class Touch { tap, control_press, hold };
  struct Case {
    const char* what;
    Touch touch;
    double from, to, every;  // seconds after the menu opened
    // The later of 5 seconds and half a second after the last touch. Taps from 4.0 in steps of 0.3
    // end at 7.0, giving 7.5; a press at 3.0 is idle again by 3.5, so the ad keeps its 5.0.
    double first_show;       // when the first ad comes up
  } cases[] = {
      {"taps across the due moment", Touch::tap, 4.0, 7.0, 0.3, 7.5},
      {"presses on controls across it", Touch::control_press, 4.5, 6.0, 0.25, 6.5},
      {"a pointer held down across it", Touch::hold, 4.9, 6.2, 0, 6.7},
      {"one press just before it", Touch::tap, 4.8, 4.8, 1, 5.3},
      {"a press well before it", Touch::tap, 3.0, 3.0, 1, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HouseAdProvider ads(AdMode::instant);
    open({}, 0, &ads);
    const float dt = f().runtime().frame_time;
    std::vector<double> shows;
    int count = ads.shows();
    double next_press = c.from;
    // Here t is the time at the end of the frame, so shows are noted without adding dt.
    for (double t = dt; t < 30; t += dt) {
      FrameInput in;
      if (c.touch == Touch::hold) {
        in.held = t >= c.from && t <= c.to;
      } else if (t >= next_press - dt / 2 && next_press <= c.to + dt / 2) {
        // Left false for a control press, where the position alone has to put the ad off.
        in.pressed = c.touch == Touch::tap;
        in.press_position = Vec2{100, 100};  // nothing there takes it
        // With from equal to to, this step moves past the end, so exactly one press is made.
        // Presses fall on the nearest frame, and the half-frame margin keeps the last one from
        // being lost to rounding.
        next_press += c.every;
      }
      // The game is run directly because this frame needs its own input.
      f().runtime().game().run_frame(dt, in);
      if (ads.shows() != count) shows.push_back(t);
      count = ads.shows();
    }
    // Even the latest case, 7.5, has its second show at 22.5 and would have a third at 37.5, so
    // thirty seconds hold two in every case.
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_NEAR(shows[0], c.first_show, 0.05);
    EXPECT_NEAR(shows[1] - shows[0], 15.0, 0.05) << "the cadence goes on from the shown ad";
  }
}

}  // namespace
}  // namespace orbit
