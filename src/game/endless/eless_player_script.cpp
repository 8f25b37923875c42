// Endless hero: blink, facing and launch, loss adrift, landings and score,
// the local endless best, the board and the interstitial cadence. See
// eless_player_script.h.
#include "endless/eless_player_script.h"

#include <cmath>
#include <string>

#include "endless/edless_gameplay_script.h"
#include "endless/edless_planet_script.h"
#include "engine/components/animator.h"
#include "engine/components/audio_source.h"
#include "engine/components/text_label.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "records/pending_submissions.h"
#include "storage/stored_keys.h"

namespace orbit {

void eless_player_script::describe(Reflector<eless_player_script>& r) {
  r.private_field("advertise_possible", &eless_player_script::advertise_possible)
      .field("reached", &eless_player_script::reached)
      .field("planet", &eless_player_script::planet)
      .field("anim", &eless_player_script::anim)
      .field("player", &eless_player_script::player)
      .field("intro_canvas", &eless_player_script::intro_canvas)
      .field("dead", &eless_player_script::dead)
      .private_field("time_for_blink", &eless_player_script::time_for_blink)
      .private_field("rand_for_blink", &eless_player_script::rand_for_blink)
      .field("planet_count", &eless_player_script::planet_count)
      .field("planet_count_txt", &eless_player_script::planet_count_txt)
      .field("lose_sound", &eless_player_script::lose_sound)
      .field("blink_sound", &eless_player_script::blink_sound)
      .field("planet_indicator", &eless_player_script::planet_indicator)
      .field("partical_system", &eless_player_script::partical_system)
      .private_field("once_1", &eless_player_script::once_1)
      .private_field("response", &eless_player_script::response)
      .field("content", &eless_player_script::content)
      .field("raw_prefab", &eless_player_script::raw_prefab)
      .operation("RecordManagment", &eless_player_script::RecordManagment)
      .operation("insert_record", &eless_player_script::insert_record)
      .operation("get_records", &eless_player_script::get_records)
      .operation("DrawRaitings", &eless_player_script::DrawRaitings)
      .operation("RequestInterstitial", &eless_player_script::RequestInterstitial)
      .operation("showInterstitial", &eless_player_script::showInterstitial);
}

std::string eless_player_script::validate() const {
  // Gathers all absent parts into one message, for example "set in the scene: intro_canvas,
  // lose_sound". The references listed here are used elsewhere without a test, whereas content and
  // raw_prefab are left out because DrawRaitings() copes with their absence itself.
  std::string missing;
  auto need = [&](bool present, const char* name) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(object().get<RigidBody2D>() != nullptr, "a RigidBody2D on the hero");
  need(object().get<Animator>() != nullptr, "an Animator on the hero");
  need(bool(intro_canvas), "intro_canvas");
  need(bool(planet_count_txt), "planet_count_txt");
  need(bool(lose_sound), "lose_sound");
  need(bool(blink_sound), "blink_sound");
  need(bool(planet_indicator), "planet_indicator");
  need(bool(partical_system), "partical_system");
  return missing.empty() ? "" : "set in the scene: " + missing;
}

edless_gameplay_script* eless_player_script::controller() const {
  SceneObject* script = find("script");
  return script ? script->get<edless_gameplay_script>() : nullptr;
}

void eless_player_script::show_count() {
  planet_count_txt->set_text(std::to_string(planet_count));
}

void eless_player_script::start() {
  // Asked for at the start so that an advertisement has time to load before the first loss that
  // may show one.
  RequestInterstitial();
  // Bests the records server never confirmed go out again.
  records::resubmit_pending_records(*this);
  get_records();
  player = Ref<RigidBody2D>(object().get<RigidBody2D>());
  anim = Ref<Animator>(object().get<Animator>());
  planet_count = 0;
  show_count();
}

void eless_player_script::frame() {
  blink();

  if (planet) {
    // Drift time counts from the last frame spent on a planet, so each landing gives the full
    // limit again.
    dead = 0;
    face_planet();
    if (tapped()) {
      // A tap on a planet re-arms scoring: the next contact will count as a landing. Without a
      // tap, repeated contacts add nothing.
      once_1 = false;
      // Taken before launch(), which clears the planet reference; the flags below are then set
      // through this pointer. An object without this component, having no countdown, can always be
      // left, while a generated planet lets the hero go only while its time lasts.
      edless_planet_script* generated = planet->get<edless_planet_script>();
      if (!generated) {
        launch();
      } else if (generated->explosive_time > 0) {
        partical_system->set_active(true);
        launch();
        // Clearing is_orbite stops the planet from zeroing the hero's velocity and counting down;
        // clearing is_possible stops its pull and keeps it from catching the hero again.
        generated->is_orbite = false;
        generated->is_possible = false;
      }
    }
  }

  // The same frame as a launch already counts towards the drift limit.
  if (!planet) {
    // Drift is counted only during a run. With frames of 0.25 s, dead reaches 1.0 on the fourth
    // frame and 1.25 on the fifth, which is past 1.1 and loses the hero.
    edless_gameplay_script* run = controller();
    if (run && run->is_play) {
      dead += delta_time();
      if (dead > kDriftLimit) lose_adrift();
    }
  }
}

void eless_player_script::blink() {
  time_for_blink += delta_time();
  if (time_for_blink <= kBlinkPeriod) return;
  // The draw gives 0 to 9 and the five values from 5 up allow a blink, so about every second
  // period has one. The draw is made even when the hero sits on a planet; only the blink itself is
  // held back.
  rand_for_blink = float(random().inclusive(0, 9));
  if (rand_for_blink >= 5 && !planet) {
    if (anim) anim->play("blink_anim");
    blink_sound->play();
  }
  time_for_blink = 0;
  rand_for_blink = 0;
}

// The 90 degrees taken off make the hero's upward side face the planet: a direction of 90 degrees
// gives a target of 0, the unrotated pose. The turn is made in steps, one per frame, and
// kFacingStep is not scaled by the frame time.
void eless_player_script::face_planet() {
  const Vec3 d = planet->transform().position() - transform().position();
  const float target = direction_degrees(d) - 90.0f;
  transform().set_rotation(
      rotation_step(transform().rotation(), Quat::from_z_degrees(target), kFacingStep));
}

void eless_player_script::launch() {
  // This vector points from the hero to the planet, and the negative factor below turns it
  // outwards. For a hero straight above the planet it is (0, -1), which gives a force of (0, 620).
  const Vec2 away = (planet->transform().position() - transform().position()).xy().normalized();
  if (player) player->add_force(away * -kLaunchForce);
  // Leaving the planet's hierarchy keeps the hero from turning with it, and from being removed
  // with it when the planet goes.
  object().set_parent(find("FreeSpace"));
  reached = false;
  planet.reset();
  pulse_haptics(HapticPulse::launch);
}

void eless_player_script::lose_adrift() {
  ++advertise_possible;
  // The count goes 1, 2, 3 and the third loss passes the test. It is reset even when no
  // advertisement was loaded, so the next attempt comes three losses later.
  if (advertise_possible > 2) {
    showInterstitial();
    advertise_possible = 0;
  }
  lose_sound->play();
  pulse_haptics(HapticPulse::death);
  intro_canvas->set_active(true);
  planet_count = 0;
  show_count();
  // Besides letting the planets remove themselves, this stops the drift count in frame(), so one
  // loss is handled once. The hero is then parked far below the course, at the same spot
  // edless_planet_script::replay() uses.
  if (edless_gameplay_script* run = controller()) run->is_play = false;
  transform().set_position({0, -999, 0});
  partical_system->set_active(false);
  planet_indicator->set_active(false);
}

// The planet reference is renewed on every contact, but the score rises only when once_1 is clear,
// that is on the first contact after a tap or on the very first one.
void eless_player_script::on_contact_begin(const Collision& other) {
  planet = Ref<SceneObject>(other.object);
  reached = true;
  if (!once_1) {
    once_1 = true;
    ++planet_count;
    // RecordManagment() may or may not start a submission: there may be no new best, or a daily
    // best may stay local for lack of a username. Comparing the counter before and after covers
    // all these cases.
    const int32_t submitted_before = submissions_started_;
    RecordManagment();
    // A new best is fetched once its submission has been answered
    // (endless_routines.h), so that the board shows it; a fetch started now
    // could be answered before the server has it.
    if (submissions_started_ == submitted_before) get_records();
  }
  show_count();
}

// Without a controller the scene is treated as an ordinary run, so the endless best and board are
// used.
std::optional<int64_t> eless_player_script::daily_day() const {
  const edless_gameplay_script* run = controller();
  return run ? run->daily_day() : std::nullopt;
}

// The stored best counts only together with its stored day. With 7 stored for today, another 7
// changes nothing and 8 is kept and submitted; on a new day even a 1 replaces it.
void eless_player_script::keep_daily_best(int64_t day) {
  const bool same_day = settings().get_int(keys::daily_record_day) == day;
  if (same_day && planet_count <= settings().get_int(keys::daily_record)) return;
  settings().set_int(keys::daily_record_day, static_cast<int32_t>(day));
  settings().set_int(keys::daily_record, planet_count);
  submit_daily_record(day, planet_count);
}

void eless_player_script::RecordManagment() {
  if (const std::optional<int64_t> day = daily_day()) {
    keep_daily_best(*day);
    return;
  }
  // Checked at every scored landing, so a run that passes the best submits repeatedly: with 12
  // stored, landing 13 is submitted and stored, then landing 14 as well. Equalling the best does
  // nothing.
  if (planet_count > settings().get_int(keys::edless_record)) {
    insert_record();
    settings().set_int(keys::edless_record, planet_count);
  }
}

void eless_player_script::insert_record() {
  submit_edless_record(planet_count);
}

void eless_player_script::get_records() {
  if (const std::optional<int64_t> day = daily_day()) {
    fetch_daily_board(*day);
  } else {
    fetch_edless_board();
  }
}

// Rebuilds the board from response, a flat list of alternating names and scores, and then adds the
// rows based on board_place.
void eless_player_script::DrawRaitings() {
  if (!content) {
    log().write("DrawRaitings: content is not set; the board cannot be drawn");
    return;
  }
  // Removal waits for the end of the frame: the old rows stay while the new
  // ones are added.
  for (size_t i = 0; i < content->child_count(); ++i) scene().destroy(content->child(i));

  // One row of three labels (rank, name, score); false when the template
  // is not such a row.
  auto add_row = [&](const std::string(&texts)[3], bool own) {
    SceneObject* row = scene().instantiate(raw_prefab);
    if (!row || row->child_count() < 3) {
      log().write("DrawRaitings: raw_prefab must be a row with three labelled children");
      // The unsuitable row is removed again, and the false result makes the caller stop, so a bad
      // template is logged once and not for every row.
      if (row) scene().destroy(*row);
      return false;
    }
    row->set_parent(content.get(), true);
    row->transform().set_local_scale({1.23f, 0.88f, 1.0f});
    for (size_t c = 0; c < 3; ++c)
      if (TextLabel* label = row->child(c).get<TextLabel>()) {
        label->set_text(texts[c]);
        if (own) label->set_color(kOwnRowColor);
      }
    return true;
  };

  const std::string username = settings().get_string(keys::username);
  bool own_shown = false;
  int32_t rank = 1;
  size_t piece = 0;
  for (int pass = 0; pass < kBoardRows; ++pass) {
    // Both halves of a pair must be present. With five strings, passes 0 and 1 draw the pairs at 0
    // and 2, then piece is 4 and the lone last string is never drawn; the remaining passes do
    // nothing and rank ends at 3.
    if (response.size() <= piece + 1) continue;
    bool own = records::is_own_name(response[piece], username);
    own_shown |= own;
    if (!add_row({std::to_string(rank), response[piece], response[piece + 1]}, own)) return;
    piece += 2;
    ++rank;
  }
  // Under the top rows: the player's own row when it is not among them, and
  // the run just ahead.
  if (!board_place || rank == 1) return;
  // When the player is already among the top rows, the test stops before add_row() and drawing
  // goes on to the pass line. Nothing is added under an empty board, since rank is then still 1.
  if (!own_shown &&
      !add_row({"", records::own_place_label(*board_place), board_place->value}, true))
    return;
  std::string pass = records::pass_line(*board_place, true);
  if (!pass.empty()) add_row({"", pass, ""}, false);
}

void eless_player_script::RequestInterstitial() {
  interstitial.request(services(), services().build.ad_unit_gameplay);
}

// The next advertisement is requested only after one was shown; otherwise the earlier request is
// left as it is.
void eless_player_script::showInterstitial() {
  if (interstitial.show_if_loaded()) RequestInterstitial();
}

}  // namespace orbit
