// daily_race; see daily_race.h.
#include "race/daily_race.h"

#include <algorithm>

#include "endless/edless_gameplay_script.h"
#include "engine/components/text_label.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "proof/ghost_rebuild.h"
#include "race/race_run.h"
#include "records/daily_course.h"
#include "storage/ghost_settings.h"

namespace orbit {

// Fetches the best endless run of the scene's day, has its ghost rebuilt and moves a sprite along
// it during play. start() sends the request, and the reply comes back through take_run() or
// fetch_failed(). take_run() sets the rebuild going, and frame() polls it until the poses land in
// raced_. From then on frame() picks the pose by run_frame, so one rebuild serves each later run
// in this scene.
void daily_race::describe(Reflector<daily_race>& r) {
  r.field("game", &daily_race::game)
      .field("look", &daily_race::look)
      .field("note_txt", &daily_race::note_txt)
      .private_field("note_text", &daily_race::note_text)
      .private_field("run_frame", &daily_race::run_frame)
      .private_field("ghost_frames", &daily_race::ghost_frames);
}

// Defined here, where GhostRebuild is a complete type: the header only forward-declares what
// rebuild_ owns.
daily_race::daily_race() = default;
daily_race::~daily_race() = default;

std::string daily_race::validate() const {
  std::string missing;
  auto need = [&](bool present, const char* name) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(game && game->get<edless_gameplay_script>(), "game (with an edless_gameplay_script)");
  need(bool(look), "look");
  need(bool(note_txt), "note_txt");
  return missing.empty() ? "" : "set in the scene: " + missing;
}

edless_gameplay_script* daily_race::controller() const {
  return game ? game->get<edless_gameplay_script>() : nullptr;
}

void daily_race::start() {
  // Comes before the early return below, so the sprite is hidden even when this scene will have no
  // ghost.
  show(false);
  const edless_gameplay_script* g = controller();
  const std::optional<int64_t> day = g ? g->daily_day() : std::nullopt;
  if (!day || services().build.records_url.empty() || !storage::read_ghost_enabled(settings()))
    return;
  // Set before the request is started: take_run() and fetch_failed() drop a reply whose day is not
  // this one.
  day_ = day;
  say("Fetching today's best run...");
  start_routine(std::make_unique<race::GetRaceRun<daily_race>>(
      *this, records::daily_run_address(services().build.records_url, records::date_text(*day)),
      *day));
}

void daily_race::frame() {
  if (rebuild_) {
    if (auto outcome = rebuild_->poll()) {
      rebuild_.reset();
      // A ghost without poses counts as none, which keeps poses.size() - 1 below from wrapping
      // around.
      if (outcome->ghost && !outcome->ghost->poses.empty()) {
        raced_ = std::move(outcome->ghost);
        ghost_frames = static_cast<int32_t>(raced_->poses.size());
        say("Racing the ghost of today's best");
      } else {
        log().write("daily_race: today's best run: " +
                    (outcome->why.empty() ? std::string("no pose to show") : outcome->why));
        say("Today's best run does not replay here: no ghost");
      }
    }
  }

  const edless_gameplay_script* g = controller();
  if (!g || !look) return;
  const bool playing = g->is_play;
  // Only the change into play resets the count, so the first playing frame uses pose 0.
  if (playing && !was_playing_) run_frame = 0;
  if (!playing) {
    run_frame = -1;
    if (showing_) show(false);
  }
  was_playing_ = playing;
  if (run_frame < 0) return;
  if (raced_ && storage::read_ghost_enabled(settings())) {
    if (!showing_) show(true);
    // Past its end the ghost stays on the last pose: with 300 poses, frames 299 and 450 both give
    // index 299.
    const size_t k = std::min(static_cast<size_t>(run_frame), raced_->poses.size() - 1);
    const ghost::Pose& p = raced_->poses[k];
    look->transform().set_world_pose({p.x, p.y, p.z}, Quat::from_z_degrees(p.degrees));
  } else if (showing_) {
    show(false);
  }
  // Counts on without a ghost or with the setting off, so a ghost that turns up mid-run joins at
  // the pose for the current frame, not at its first.
  ++run_frame;
}

void daily_race::take_run(int64_t day, const records::BoardRun& reply) {
  // Once a rebuild is under way or done, a further reply changes nothing; an unset day_ matches no
  // day.
  if (day_ != day || raced_ || rebuild_) return;
  switch (reply.outcome) {
    case records::BoardRunOutcome::refused:
      return say("The server won't hand out today's best run");
    case records::BoardRunOutcome::none:
      return say("No best run today yet: no ghost to race");
    case records::BoardRunOutcome::unreadable:
      log().write("daily_race: today's best run cannot be read: " + reply.why);
      return say("Today's best run cannot be read: no ghost");
    case records::BoardRunOutcome::run:
      break;
  }
  rebuild_ = race::rebuild_ghost(scene(), services(), *reply.run, records::RunMode::endless);
  if (!rebuild_) return say("Today's best run is from another version: no ghost");
  say("Building the ghost of today's best...");
}

void daily_race::fetch_failed(int64_t day) {
  if (day_ != day) return;
  say("Offline: no ghost of today's best");
}

void daily_race::say(std::string text) {
  // The label is touched only when the words change, so callers may repeat themselves.
  if (text == note_text) return;
  note_text = std::move(text);
  if (note_txt) note_txt->set_text(note_text);
}

void daily_race::show(bool shown) {
  showing_ = shown;
  if (look) look->set_active(shown);
}

}  // namespace orbit
