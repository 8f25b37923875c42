// A headless run of one level; see level_run.h.
#include "solver/level_run.h"

#include "bodies/player_script.h"
#include "engine/components/button.h"
#include "engine/scene.h"
#include "level/gameplay_script.h"
#include "level/gameplay_validation.h"
#include "registry/game_types.h"
#include "storage/stored_keys.h"

namespace orbit::solver {

// Brings a headless game to the moment a level starts, then steps it frame by frame and answers
// questions about it. The constructor does all the setup and stops at the first failure with
// error_ filled. The methods that follow runtime_ or game_ do so unchecked, so ok() must be true
// before they are called. Stage, outcome and ground are read from live objects each time, so an
// answer may change with the next frame.
LevelRun::LevelRun(const RunSetup& setup, std::optional<std::filesystem::path> data_dir)
    : level_(setup.level) {
  if (level_ < 0 || level_ >= level_table::kLevelCount) {
    error_ = "no level " + std::to_string(level_) + " (0 to " +
             std::to_string(level_table::kLastLevel) + ")";
    return;
  }
  RuntimeOptions options;
  options.scenes_dir = setup.scenes_dir;
  options.seed = setup.seed;
  options.data_dir = std::move(data_dir);
  options.register_types = register_game_types;
  runtime_ = HeadlessRuntime::create(std::move(options), error_);
  if (!runtime_) return;

  // Stored before the load, since the scene name is the same for every level and does not say
  // which one to play.
  runtime_->settings().set_int(keys::level_index, level_);
  std::vector<SceneError> errors;
  if (!runtime_->game().load(kLevelScene, &errors)) {
    error_ = "cannot load " + std::string(kLevelScene);
    if (!errors.empty()) error_ += ": " + errors.front().to_string();
    return;
  }
  Scene& scene = runtime_->scene();
  SceneObject* holder = scene.find_path("GamePlayscript");
  game_ = holder ? holder->get<gameplay_script>() : nullptr;
  if (!game_) {
    error_ = "the scene has no GamePlayscript with a gameplay_script";
    return;
  }
  // Run on the runtime directly, so it is not counted and frames_ is still 0 after the press.
  runtime_->frame();

  SceneObject* control = scene.find_path(kStartControl);
  Button* start = control ? control->get<Button>() : nullptr;
  if (!start || !start->press()) {
    error_ = std::string("the start control ") + kStartControl + " cannot be pressed";
    return;
  }
  for (const Ref<SceneObject>& planet : level_planets(*game_, level_))
    planets_.push_back(planet.get());
  // The final stage is an index: a final stage of 9 needs at least 10 planets.
  if (planets_.size() <= static_cast<size_t>(final_stage()))
    error_ = "the level's planet array does not reach its final stage";
}

LevelRun::~LevelRun() = default;

// A tap given while frames() is 40 belongs to frame 40, and frames() is 41 afterwards.
void LevelRun::frame(bool tap) {
  runtime_->frame(tap);
  ++frames_;
}

int32_t LevelRun::final_stage() const {
  return level_table::kFinalStage[static_cast<size_t>(level_)];
}

int32_t LevelRun::stage() const {
  return game_->inside_level_index;
}

bool LevelRun::playing() const {
  return game_->is_play;
}

bool LevelRun::won() const {
  // Both parts are needed, as the final stage can be reached while the run is still going.
  return !game_->is_play && game_->inside_level_index == final_stage();
}

player_script& LevelRun::hero() {
  return *game_->player->get<player_script>();
}

int32_t LevelRun::standing_on() const {
  const SceneObject* ground = game_->player->get<player_script>()->planet.get();
  // Leaving here on null also keeps a null entry in planets_ from matching a hero in flight.
  if (!ground) return -1;
  for (size_t s = 0; s < planets_.size(); ++s)
    if (planets_[s] == ground) return static_cast<int32_t>(s);
  return -1;
}

SceneObject* LevelRun::planet(int32_t stage) const {
  return stage >= 0 && static_cast<size_t>(stage) < planets_.size()
             ? planets_[static_cast<size_t>(stage)]
             : nullptr;
}

float LevelRun::level_time() const {
  return game_->level_time;
}

}  // namespace orbit::solver
