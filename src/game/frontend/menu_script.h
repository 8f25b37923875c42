// menu_script: the main menu. Three panels (main, level select, endless),
// sixteen level slots whose locks are derived on every start from the stored
// best times (slot n + 1 opens once level n has a record; slot 0 is always
// open), the endless record holder from the records server next to the
// player's own best, links to the maker's pages, the network window and the
// menu's advertising timer. A due ad waits while the player is pressing
// (see frame()).
//
// The slot display only ever opens slots and sets labels; it never locks a
// slot or clears a label, so whatever the scene shows stays for levels
// without a record. The endless-board exchange lives in menu_records.cpp.
//
// The endless panel also offers the day's run (records/daily_course.h): its
// label shows the UTC date and the time left until the next course, from the
// device's clock, and the press fixes the course: the endless scene is
// loaded with that day's seed, so a run begun before midnight stays the
// day's it began on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ads/interstitial_slot.h"
#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class AudioSource;
class TextLabel;

class menu_script : public Behaviour {
 public:
  static constexpr const char* type_name = "menu_script";
  static void describe(Reflector<menu_script>& r);

  static constexpr int kSlotCount = 16;
  static constexpr float kFirstAdAttempt = 5.0f;
  static constexpr float kAfterAdAttempt = -10.0f;
  // Frame time without a press before a due ad may come up.
  static constexpr float kIdleBeforeAd = 0.5f;

  Ref<SceneObject> level_enviroment;
  Ref<SceneObject> main_enviroment;
  Ref<SceneObject> edless_runner_enviroment;
  Ref<TextLabel> edless_recordsmen_name;
  Ref<TextLabel> edless_recordsmen_score;
  Ref<TextLabel> my_edless_record_txt;
  Ref<AudioSource> mouse_click_sound;
  Ref<SceneObject> endelss_mode_nebula;
  Ref<SceneObject> level_mode_nebula;
  Ref<SceneObject> tiko_brum_for_endess;
  // The daily choice's date and time left; none: the panel shows no day.
  Ref<TextLabel> daily_when_txt;
  // Not reflected: an advertisement is no value a scene or script can hold.
  ads::InterstitialSlot interstitial;
  Ref<SceneObject> internet_lose_window;
  float advesrtise_time = 0;
  Ref<SceneObject> loading;
  std::vector<Ref<SceneObject>> level_blocks;
  std::vector<Ref<TextLabel>> level_records;
  std::vector<Ref<SceneObject>> level_buttons;
  std::vector<std::string> response;

  void level_mode_btn();
  void Back_for_level_enviroment_btn();
  void edless_runner_mode_btn();
  void Back_for_edless_runner_mode_btn();
  void play_edless_runner_mode();
  void play_daily_run();
  void level_btn(int32_t level_index);
  void FacebookBtn();
  void instagramBtn();
  void moreGamebtn();
  void get_records();
  void levelDisplayManagment();
  void RequestInterstitial();
  void showInterstitial();

  // The accepted reply of the endless rating exchange: split into
  // `response`, then the record holder's name (piece 0) and score (piece 1).
  // A reply too short for the score keeps the score label and logs a line.
  void show_endless_board(const std::string& reply);

  std::string validate() const override;
  void start() override;
  void frame() override;

 private:
  void click();
  void show_daily_when();
  // The endless rating exchange, owned by this menu (menu_records.cpp).
  void fetch_endless_board();
};

}  // namespace orbit
