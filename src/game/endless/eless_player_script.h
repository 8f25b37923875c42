// The hero of endless mode: faces the planet it sits on, launches away from
// it on a tap, scores each landing that follows a launch, is lost after
// 1.1 s adrift during a run, blinks now and then while it has no planet.
// It also keeps the endless best (local part here, exchanges with the
// records server in eless_player_records.cpp), draws the endless board and
// shows an interstitial after every third loss adrift. In a daily run the
// best and the board are the day's (records/daily_course.h).
//
// Every contact of its solid collider counts as a landing, whatever it
// touched; the planet decides on its own whether it holds the hero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ads/interstitial_slot.h"
#include "engine/component.h"
#include "engine/reflection.h"
#include "records/board_place.h"
#include "records/board_status.h"

namespace orbit {

class Animator;
class AudioSource;
class RigidBody2D;
class TextLabel;
class edless_gameplay_script;

class eless_player_script : public Behaviour {
 public:
  static constexpr const char* type_name = "eless_player_script";
  static void describe(Reflector<eless_player_script>& r);

  static constexpr float kLaunchForce = 620.0f;
  static constexpr float kFacingStep = 0.1f;
  static constexpr float kDriftLimit = 1.1f;
  static constexpr float kBlinkPeriod = 1.0f;
  static constexpr int kBoardRows = 10;
  // The player's own row, in the top rows or under them.
  static constexpr Vec3 kOwnRowColor{0.55f, 1.0f, 0.7f};

  int32_t advertise_possible = 0;
  // Not reflected: an advertisement is no value a scene or script can hold.
  ads::InterstitialSlot interstitial;
  bool reached = false;
  Ref<SceneObject> planet;
  Ref<Animator> anim;
  Ref<RigidBody2D> player;
  Ref<SceneObject> intro_canvas;
  float dead = 0;
  float time_for_blink = 0;
  float rand_for_blink = 0;
  int32_t planet_count = 0;
  Ref<TextLabel> planet_count_txt;
  Ref<AudioSource> lose_sound;
  Ref<AudioSource> blink_sound;
  Ref<SceneObject> planet_indicator;
  Ref<SceneObject> partical_system;
  bool once_1 = false;
  std::vector<std::string> response;
  Ref<SceneObject> content;
  TemplateRef raw_prefab;
  // The player's place on the endless board (the place exchange), drawn
  // under the top rows; empty offline, unranked or on a server without it.
  std::optional<records::BoardPlace> board_place;
  // Not reflected: what the board says while empty, and which reply it
  // draws.
  records::BoardStatus board_status;

  void RecordManagment();
  void insert_record();
  void get_records();
  void DrawRaitings();
  void RequestInterstitial();
  void showInterstitial();

  std::string validate() const override;
  void start() override;
  void frame() override;
  void on_contact_begin(const Collision& other) override;

 private:
  edless_gameplay_script* controller() const;
  void blink();
  void face_planet();
  void launch();
  void lose_adrift();
  void show_count();

  // The exchanges with the records server (eless_player_records.cpp).
  void submit_edless_record(int32_t score);
  void fetch_edless_board();
  void submit_daily_record(int64_t day, int32_t score);
  void fetch_daily_board(int64_t day);
  // The day of a daily run's scene; none in an ordinary endless run.
  std::optional<int64_t> daily_day() const;
  // A daily run's score against the day's own best, never the endless one.
  void keep_daily_best(int64_t day);

  int32_t submissions_started_ = 0;
};

}  // namespace orbit
