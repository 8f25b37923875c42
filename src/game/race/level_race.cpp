// level_race; see level_race.h.
#include "race/level_race.h"

#include "engine/components/text_label.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "level/gameplay_script.h"
#include "level/level_ghost.h"
#include "proof/ghost_rebuild.h"
#include "race/race_run.h"
#include "records/board_place.h"
#include "storage/stored_keys.h"

namespace orbit {

// Runs the race offer as a small state machine that frame() advances: offer, fetching, rebuilding,
// racing. race() or a request stored before a scene load starts the fetch, take_run() turns the
// reply into a rebuild, and frame() polls that and hands the finished ghost to the level_ghost.
// Failures lead back to the offer stage with a text kept in failure_. level_ ties all of this to
// one level, and name_ holds the entry throughout, so both must stay put while a fetch or rebuild
// is under way.
void level_race::describe(Reflector<level_race>& r) {
  r.field("game", &level_race::game)
      .field("ghost", &level_race::ghost)
      .field("offer", &level_race::offer)
      .field("offer_txt", &level_race::offer_txt)
      .private_field("offer_text", &level_race::offer_text)
      .operation("race", &level_race::race);
}

level_race::level_race() = default;
level_race::~level_race() = default;

std::string level_race::validate() const {
  std::string missing;
  auto need = [&](bool present, const char* name) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(game && game->get<gameplay_script>(), "game (with a gameplay_script)");
  need(ghost && ghost->get<level_ghost>(), "ghost (with a level_ghost)");
  need(bool(offer), "offer");
  need(bool(offer_txt), "offer_txt");
  return missing.empty() ? "" : "set in the scene: " + missing;
}

gameplay_script* level_race::controller() const {
  return game ? game->get<gameplay_script>() : nullptr;
}

level_ghost* level_race::level_ghost_of() const {
  return ghost ? ghost->get<level_ghost>() : nullptr;
}

void level_race::frame() {
  const gameplay_script* g = controller();
  if (!g || !offer) return;
  // Another level: what was raced or fetched was for the one before.
  if (level_ != g->level_index) {
    // Going back to the offer stage also makes take_run() and fetch_failed() ignore a reply still
    // on its way for the old level.
    stop();
    level_ = g->level_index;
    failure_.clear();
    board_asked_ = false;
  }
  const bool between_runs =
      !g->is_play && ((g->start_to_play_btn && g->start_to_play_btn->active_self()) ||
                      (g->raiting_system && g->raiting_system->active_self()));
  if (offer->active_self() != between_runs) offer->set_active(between_runs);
  // Must follow the level update above: take_request() compares the stored level with level_,
  // which starts at -1.
  if (!request_read_) take_request();
  // The idle screen before any run: no run has fetched the board yet. A
  // game with no records server (a replay) asks nothing.
  if (between_runs && !board_asked_ && g->response.empty() && !g->board_place &&
      !services().build.records_url.empty()) {
    // Set before asking, so an empty or failed answer does not bring a new request in every frame.
    board_asked_ = true;
    controller()->fetch_level_board(level_);
  }

  if (rebuild_) {
    if (auto outcome = rebuild_->poll()) {
      rebuild_.reset();
      level_ghost* lg = level_ghost_of();
      // The replay reports the level it won, and a ghost from another level must not reach this
      // level's level_ghost.
      if (!outcome->ghost || outcome->ghost->level != level_ || !lg) {
        if (outcome->ghost || !outcome->why.empty())
          log().write("level_race: " + name_ +
                      "'s run: " + (outcome->ghost ? "it wins another level" : outcome->why));
        fail(name_ + "'s run does not replay here");
      } else {
        lg->race(std::move(*outcome->ghost));
        stage_ = Stage::racing;
      }
    }
  }

  switch (stage_) {
    case Stage::offer:
      // The target is picked in this stage only. Later stages keep name_ as it was at the press,
      // even if the board changes meanwhile, so their messages name the run really fetched.
      pick_target(*g);
      if (!failure_.empty())
        say(failure_);
      else if (!name_.empty())
        say("RACE " + name_ + " (" + value_ + ")");
      break;
    case Stage::fetching:
      say("Fetching " + name_ + "'s run...");
      break;
    case Stage::rebuilding:
      say("Building " + name_ + "'s ghost...");
      break;
    case Stage::racing:
      say("RACING " + name_ + " - tap to stop");
      break;
  }
}

void level_race::pick_target(const gameplay_script& g) {
  std::string name, value;
  const std::string username = settings().get_string(keys::username);
  // The player's own place takes precedence, even with nobody ahead. Without one, the board's
  // first row is used: response[0] is its name and response[1] its value, unless that name is the
  // player's own.
  if (g.board_place) {
    if (!g.board_place->ahead.empty()) {
      name = g.board_place->ahead.front().name;
      value = g.board_place->ahead.front().value;
    }
  } else if (g.response.size() >= 2 && !records::is_own_name(g.response[0], username)) {
    name = g.response[0];
    value = g.response[1];
  }
  // A failure belongs to the entry it was met with: it stays on the control while the name is the
  // same and goes when another is on offer.
  if (name != name_) failure_.clear();
  name_ = std::move(name);
  value_ = std::move(value);
  // With a name or a failure present, frame() words the control itself; the lines below only
  // explain an empty offer.
  if (!name_.empty() || !failure_.empty()) return;
  if (g.board_place)
    say("You lead this level: no one to race");
  else if (g.board_status.offline())
    say("Offline: no run to race");
  else if (g.response.empty())
    say("No times to race yet");
  else
    say("No run to race");
}

void level_race::take_request() {
  request_read_ = true;
  const std::string request = settings().get_string(keys::race_request);
  if (request.empty()) return;
  // Cleared before it is checked, so a request is used up by one read, even when it is malformed
  // or meant for another level.
  settings().set_string(keys::race_request, "");
  // The first slash ends the level number, so a name may hold slashes: "7/a/b" is level 7 and name
  // "a/b".
  const size_t slash = request.find('/');
  if (slash == std::string::npos || request.substr(0, slash) != std::to_string(level_)) return;
  name_ = request.substr(slash + 1);
  if (!name_.empty()) fetch();
}

void level_race::fetch() {
  // Moving to the fetching stage comes before the routine starts, because take_run() and
  // fetch_failed() accept an outcome in that stage only.
  failure_.clear();
  stage_ = Stage::fetching;
  start_routine(std::make_unique<race::GetRaceRun<level_race>>(
      *this, records::level_run_address(services().build.records_url, level_, name_), level_));
}

void level_race::race() {
  const gameplay_script* g = controller();
  switch (stage_) {
    case Stage::offer:
      if (name_.empty() || !g) return;
      // On the finish panel the race cannot go on in this scene. The level and entry are stored
      // first, then the scene is loaded again, and the new level_race picks them up in
      // take_request().
      if (g->raiting_system && g->raiting_system->active_self()) {
        settings().set_int(keys::level_index, level_);
        settings().set_string(keys::race_request, std::to_string(level_) + "/" + name_);
        scene().request_load(scene().name());
        return;
      }
      fetch();
      return;
    case Stage::racing:
      stop();
      return;
    case Stage::fetching:
    case Stage::rebuilding:
      return;
  }
}

void level_race::take_run(int64_t level, const records::BoardRun& reply) {
  if (stage_ != Stage::fetching || level != level_) return;
  switch (reply.outcome) {
    case records::BoardRunOutcome::refused:
      return fail("The server won't hand out " + name_ + "'s run");
    case records::BoardRunOutcome::none:
      return fail(name_ + " has no proven run to race");
    case records::BoardRunOutcome::unreadable:
      log().write("level_race: " + name_ + "'s run cannot be read: " + reply.why);
      return fail(name_ + "'s run cannot be read");
    case records::BoardRunOutcome::run:
      break;
  }
  rebuild_ = race::rebuild_ghost(scene(), services(), *reply.run, records::RunMode::level);
  // The stage is still fetching here, and fail() puts it back to offer; rebuilding is entered only
  // with a rebuild_ to poll.
  if (!rebuild_) return fail(name_ + "'s run is from another version of the game");
  stage_ = Stage::rebuilding;
}

void level_race::fetch_failed(int64_t level) {
  if (stage_ != Stage::fetching || level != level_) return;
  fail("Offline: " + name_ + "'s run can't load");
}

void level_race::say(std::string text) {
  if (text == offer_text) return;
  offer_text = std::move(text);
  if (offer_txt) offer_txt->set_text(offer_text);
}

void level_race::fail(std::string text) {
  // Sets no label text itself: the offer stage in frame() shows failure_.
  stage_ = Stage::offer;
  failure_ = std::move(text);
}

void level_race::stop() {
  // Dropping the rebuild keeps a ghost still being built from being handed over after the race was
  // called off.
  rebuild_.reset();
  if (level_ghost* lg = level_ghost_of()) lg->clear_race();
  stage_ = Stage::offer;
}

}  // namespace orbit
