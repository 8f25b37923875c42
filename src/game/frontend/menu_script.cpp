// menu_script; see menu_script.h.
#include "frontend/menu_script.h"

#include "content/level_table.h"
#include "engine/components/audio_source.h"
#include "engine/components/text_label.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "records/daily_course.h"
#include "records/pending_submissions.h"
#include "records/wire.h"
#include "storage/stored_keys.h"

namespace orbit {

namespace {

// Runs the main menu. On start it opens level slots from the stored records, sends unconfirmed
// bests again, and asks for the record holder and an ad; each frame then drives the ad timer, the
// network window and the day's label. Buttons switch panels or request a scene, passing the chosen
// level through the settings and the daily course as a seed. The record holder's reply comes back
// later through show_endless_board(). Most object switches go through set_active(), which skips an
// unset reference.
void set_active(const Ref<SceneObject>& object, bool active) {
  if (object) object->set_active(active);
}

}  // namespace

// The strings are the names by which a scene sets these fields and binds its buttons. Their
// spelling, odd or not, has to match the scenes, so renaming a C++ member alone is harmless but
// changing a string is not.
void menu_script::describe(Reflector<menu_script>& r) {
  r.field("level_enviroment", &menu_script::level_enviroment)
      .field("main_enviroment", &menu_script::main_enviroment)
      .field("edless_runner_enviroment", &menu_script::edless_runner_enviroment)
      .field("edless_recordsmen_name", &menu_script::edless_recordsmen_name)
      .field("edless_recordsmen_score", &menu_script::edless_recordsmen_score)
      .field("my_edless_record_txt", &menu_script::my_edless_record_txt)
      .field("mouse_click_sound", &menu_script::mouse_click_sound)
      .field("endelss_mode_nebula", &menu_script::endelss_mode_nebula)
      .field("level_mode_nebula", &menu_script::level_mode_nebula)
      .field("tiko_brum_for_endess", &menu_script::tiko_brum_for_endess)
      .field("daily_when_txt", &menu_script::daily_when_txt)
      .field("internet_lose_window", &menu_script::internet_lose_window)
      .private_field("advesrtise_time", &menu_script::advesrtise_time)
      .field("loading", &menu_script::loading)
      .field("level_blocks", &menu_script::level_blocks)
      .field("level_records", &menu_script::level_records)
      .field("level_buttons", &menu_script::level_buttons)
      .private_field("response", &menu_script::response)
      .operation("level_mode_btn", &menu_script::level_mode_btn)
      .operation("Back_for_level_enviroment_btn", &menu_script::Back_for_level_enviroment_btn)
      .operation("edless_runner_mode_btn", &menu_script::edless_runner_mode_btn)
      .operation("Back_for_edless_runner_mode_btn", &menu_script::Back_for_edless_runner_mode_btn)
      .operation("play_edless_runner_mode", &menu_script::play_edless_runner_mode)
      .operation("play_daily_run", &menu_script::play_daily_run)
      .operation("level_btn", &menu_script::level_btn)
      .operation("FacebookBtn", &menu_script::FacebookBtn)
      .operation("instagramBtn", &menu_script::instagramBtn)
      .operation("moreGamebtn", &menu_script::moreGamebtn)
      .operation("get_records", &menu_script::get_records)
      .operation("levelDisplayManagment", &menu_script::levelDisplayManagment)
      .operation("RequestInterstitial", &menu_script::RequestInterstitial)
      .operation("showInterstitial", &menu_script::showInterstitial);
}

// Collects every fault instead of stopping at the first, and returns an empty string for a
// complete scene. With loading unset and 15 level_blocks, the result is "set in the scene:
// loading; level_blocks needs 16 entries, has 15". daily_when_txt is not checked because the menu
// works without it.
std::string menu_script::validate() const {
  std::string missing;
  auto need = [&](bool present, const std::string& what) {
    if (!present) missing += (missing.empty() ? "" : ", ") + what;
  };
  need(bool(level_enviroment), "level_enviroment");
  need(bool(main_enviroment), "main_enviroment");
  need(bool(edless_runner_enviroment), "edless_runner_enviroment");
  need(bool(edless_recordsmen_name), "edless_recordsmen_name");
  need(bool(edless_recordsmen_score), "edless_recordsmen_score");
  need(bool(my_edless_record_txt), "my_edless_record_txt");
  need(bool(mouse_click_sound), "mouse_click_sound");
  need(bool(endelss_mode_nebula), "endelss_mode_nebula");
  need(bool(level_mode_nebula), "level_mode_nebula");
  need(bool(tiko_brum_for_endess), "tiko_brum_for_endess");
  need(bool(internet_lose_window), "internet_lose_window");
  need(bool(loading), "loading");
  std::string sizes;
  auto count = [&](size_t have, size_t want, const char* what) {
    if (have != want)
      sizes += std::string(sizes.empty() ? "" : "; ") + what + " needs " + std::to_string(want) +
               " entries, has " + std::to_string(have);
  };
  count(level_blocks.size(), kSlotCount, "level_blocks");
  count(level_buttons.size(), kSlotCount, "level_buttons");
  // Record labels are counted by levels, while blocks and buttons are counted by slots.
  count(level_records.size(), level_table::kLevelCount, "level_records");
  // These loops run over the entries present, not the number wanted, so a short list gives a count
  // fault and is never read past its end.
  for (size_t i = 0; i < level_blocks.size(); ++i)
    need(bool(level_blocks[i]), "level_blocks[" + std::to_string(i) + "]");
  for (size_t i = 0; i < level_buttons.size(); ++i)
    need(bool(level_buttons[i]), "level_buttons[" + std::to_string(i) + "]");
  for (size_t i = 0; i < level_records.size(); ++i)
    need(bool(level_records[i]), "level_records[" + std::to_string(i) + "]");
  std::string out;
  if (!missing.empty()) out = "set in the scene: " + missing;
  if (!sizes.empty()) out += (out.empty() ? "" : "; ") + sizes;
  return out;
}

void menu_script::click() {
  if (mouse_click_sound) mouse_click_sound->play();
}

// --- start and frame

void menu_script::start() {
  // Slots and the player's own best come from the settings alone, so they are shown without
  // waiting for the server.
  levelDisplayManagment();
  // Bests the records server never confirmed go out again.
  records::resubmit_pending_records(*this);
  get_records();
  RequestInterstitial();
  if (my_edless_record_txt)
    my_edless_record_txt->set_text(records::format_whole(settings().get_int(keys::edless_record)));
  // Fills the label at once; frame() then keeps the time left running.
  show_daily_when();
}

void menu_script::frame() {
  advesrtise_time += delta_time();
  // An ad never comes up under the player's finger: one that falls due
  // while a press is down or just after one waits until the player has
  // left the screen alone for a moment, so no press meant for a button is
  // ever taken by the ad.
  if (advesrtise_time > kFirstAdAttempt && scene().idle_time() >= kIdleBeforeAd) {
    showInterstitial();
    // The timer restarts at -10 whether or not an ad was shown. The next attempt needs more than 5
    // again, so it comes at least 15 seconds of frame time later, plus any wait for the player to
    // be idle.
    advesrtise_time = kAfterAdAttempt;
  }
  // Checked each frame, so a window that was closed comes up again while the network is still
  // unreachable.
  if (!device().network_reachable()) set_active(internet_lose_window, true);
  show_daily_when();
}

void menu_script::show_daily_when() {
  // Without a label or a calendar clock there is nothing to show, and the label keeps the text it
  // has.
  if (!daily_when_txt || !services().utc_clock) return;
  // The clock is read once for both parts. Two readings around midnight could pair the old date
  // with the new day's time left.
  const int64_t now = services().utc_clock();
  daily_when_txt->set_text(records::date_text(records::utc_day(now)) + "  " +
                           records::time_left_text(records::seconds_until_next_day(now)));
}

// --- slots

void menu_script::levelDisplayManagment() {
  // Slot 0 has no level before it whose record could open it, so it is opened unconditionally.
  if (!level_blocks.empty()) set_active(level_blocks[0], false);
  if (!level_buttons.empty()) set_active(level_buttons[0], true);
  for (int n = 0; n < level_table::kLevelCount; ++n) {
    const float record = settings().get_float(keys::level_record(n));
    // A stored 0 counts as no record. Levels are judged one by one: a record on level 2 alone
    // opens slot 3 and leaves slots 1 and 2 as the scene shows them.
    if (record == 0.0f) continue;
    const size_t next = static_cast<size_t>(n) + 1;
    // For the last level the next index may lie beyond the slots; the size checks then skip the
    // opening, while the level's own label is still set.
    if (next < level_blocks.size()) set_active(level_blocks[next], false);
    if (next < level_buttons.size()) set_active(level_buttons[next], true);
    if (static_cast<size_t>(n) < level_records.size() && level_records[n])
      level_records[n]->set_text(records::format_tenths(record));
  }
}

void menu_script::level_btn(int32_t level_index) {
  click();
  // Only the scene's bindings call this; an index outside the slots is a
  // scene fault, reported instead of reading past the list.
  if (level_index < 0 || level_index >= level_table::kLevelCount ||
      static_cast<size_t>(level_index) >= level_blocks.size()) {
    log().write("level_btn: no level " + std::to_string(level_index));
    return;
  }
  const Ref<SceneObject>& block = level_blocks[static_cast<size_t>(level_index)];
  // The lock is the block object itself: while it is active in the scene, the press makes its
  // click and does nothing more. A slot whose block is unset counts as open.
  if (block && block->active_in_scene()) return;
  set_active(loading, true);
  scene().request_load("LevelGameplayScene");
  // The load request carries only the scene's name, so the chosen level is handed over in the
  // settings.
  settings().set_int(keys::level_index, level_index);
}

// --- panels

void menu_script::level_mode_btn() {
  // The nebulae are left alone here; only the endless panel changes the background.
  set_active(level_enviroment, true);
  set_active(main_enviroment, false);
  click();
}

void menu_script::Back_for_level_enviroment_btn() {
  set_active(level_enviroment, false);
  set_active(main_enviroment, true);
  click();
}

void menu_script::edless_runner_mode_btn() {
  set_active(tiko_brum_for_endess, true);
  set_active(main_enviroment, false);
  set_active(edless_runner_enviroment, true);
  click();
  set_active(level_mode_nebula, false);
  set_active(endelss_mode_nebula, true);
}

// Reverses each switch made by edless_runner_mode_btn(). An object added to one of the two needs
// its counterpart in the other, or it stays wrong after the player goes back.
void menu_script::Back_for_edless_runner_mode_btn() {
  set_active(edless_runner_enviroment, false);
  set_active(main_enviroment, true);
  click();
  set_active(level_mode_nebula, true);
  set_active(endelss_mode_nebula, false);
  set_active(tiko_brum_for_endess, false);
}

void menu_script::play_edless_runner_mode() {
  set_active(loading, true);
  // Requested without a seed, which is what sets this run apart from the daily one in the same
  // scene.
  scene().request_load("EdlessModeGameplay");
  click();
}

void menu_script::play_daily_run() {
  click();
  // Checked before the loading screen goes up, so a device without a calendar stays on a usable
  // panel.
  if (!services().utc_clock) {
    log().write("play_daily_run: this device gives the game no calendar; no daily run");
    return;
  }
  set_active(loading, true);
  // The day is taken from the clock at the press, not from the label. A press just after midnight
  // gets the new day's course even if the label was last drawn before it.
  const int64_t day = records::utc_day(services().utc_clock());
  scene().request_load("EdlessModeGameplay", records::daily_seed(day));
}

// --- the maker's pages

void menu_script::FacebookBtn() {
  click();
  device().open_url(services().build.facebook_url);
}

void menu_script::instagramBtn() {
  click();
  device().open_url(services().build.instagram_url);
}

void menu_script::moreGamebtn() {
  click();
  device().open_url(services().build.more_games_url);
}

// --- the endless record holder

void menu_script::get_records() {
  // Only starts the exchange; the labels keep their text until show_endless_board() receives a
  // reply.
  fetch_endless_board();
}

void menu_script::show_endless_board(const std::string& reply) {
  response = records::split_reply(reply);
  // Piece 0 is read without a size check, so this relies on split_reply() returning at least one
  // piece, even for an empty reply.
  if (edless_recordsmen_name) edless_recordsmen_name->set_text(response[0]);
  // Checked after the name is set, so a reply with one piece still updates the name.
  if (response.size() < 2) {
    log().write("get_edless_raiting.php: the reply has no piece 1 (the record holder's score)");
    return;
  }
  if (edless_recordsmen_score) edless_recordsmen_score->set_text(response[1]);
}

// --- advertising (identifier B, shared with the heroes)

void menu_script::RequestInterstitial() {
  interstitial.request(services(), services().build.ad_unit_gameplay);
}

void menu_script::showInterstitial() {
  // A shown ad is used up, so the next one is requested at once to have time to load. If none was
  // ready, no further request is made here.
  if (interstitial.show_if_loaded()) RequestInterstitial();
}

}  // namespace orbit
