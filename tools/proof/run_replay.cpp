// RunReplayer; see run_replay.h.
#include "proof/run_replay.h"

#include <array>
#include <vector>

#include "content/level_table.h"
#include "endless/edless_gameplay_script.h"
#include "endless/eless_player_script.h"
#include "engine/components/button.h"
#include "engine/device.h"
#include "engine/engine_types.h"
#include "engine/game.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_catalog.h"
#include "engine/scene_loader.h"
#include "engine/settings_store.h"
#include "level/gameplay_script.h"
#include "registry/game_types.h"
#include "storage/stored_keys.h"

namespace orbit::proof {
namespace {

using records::Run;
using records::RunEvent;
using records::RunMode;

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr const char* kLevelScene = "LevelGameplayScene";
constexpr const char* kEndlessScene = "EdlessModeGameplay";

// The controls a run's events stand for, by the scene paths that carry
// them: the first one on screen takes the press, as the player's did.
std::vector<const char*> controls_of(RunMode mode, RunEvent::Kind kind) {
  // Endless has a start control only; a next event gets an empty list, which makes the replay fail
  // as a control not on screen.
  if (mode == RunMode::endless)
    return kind == RunEvent::Kind::start ? std::vector<const char*>{"canvas_intro/start_button"}
                                         : std::vector<const char*>{};
  switch (kind) {
    case RunEvent::Kind::start:
      return {"UI/start_to_play_btn", "UI/lose_System/retry_btn"};
    case RunEvent::Kind::next:
      return {"UI/next_btn"};
    // Taps have no control: replay() turns them into frame input before it would ask here.
    case RunEvent::Kind::tap:
      break;
  }
  return {};
}

const char* kind_name(RunEvent::Kind kind) {
  return kind == RunEvent::Kind::next ? "next-level" : "start";
}

}  // namespace

// Services points at the members beside it, so a State must stay at one address; RunReplayer
// therefore holds it by pointer. Members are built in the order declared, so the log exists before
// the device that is given it.
struct RunReplayer::State {
  explicit State(SceneCatalog catalog) : log(false), device(log) {
    register_engine_types(types);
    register_game_types(types);
    http = make_unreachable_http_client();
    services.log = &log;
    services.settings = &settings;
    services.device = &device;
    services.http = http.get();
    services.types = &types;
    game = std::make_unique<Game>(services, std::move(catalog));
    game->set_scene_file_cache(&files);
  }

  Log log;
  SettingsStore settings = SettingsStore::in_memory();
  SimDevice device;
  TypeRegistry types;
  std::unique_ptr<HttpClient> http;
  Services services;
  SceneFileCache files;  // before the game, which refers to it
  std::unique_ptr<Game> game;
  std::array<std::optional<uint64_t>, 2> hashes;
};

std::unique_ptr<RunReplayer> RunReplayer::create(const std::filesystem::path& scenes_dir,
                                                 std::string& error) {
  auto catalog = SceneCatalog::open(scenes_dir, error);
  if (!catalog) return nullptr;
  // The constructor is private, which rules out std::make_unique here.
  return std::unique_ptr<RunReplayer>(
      new RunReplayer(std::make_unique<State>(std::move(*catalog))));
}

RunReplayer::RunReplayer(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because destroying the unique_ptr needs the complete State, which the header only
// declares.
RunReplayer::~RunReplayer() = default;

std::optional<uint64_t> RunReplayer::content_hash(RunMode mode, std::string& why) {
  // One slot for each mode, filled by the first load that succeeds. A failed load leaves it empty,
  // so the next call tries again.
  auto& known = state_->hashes[mode == RunMode::level ? 0 : 1];
  if (!known) {
    Run probe;
    probe.mode = mode;
    probe.end = 1;
    State& s = *state_;
    // Assigning in place keeps the address that services.settings holds.
    s.settings = SettingsStore::in_memory();
    std::vector<SceneError> errors;
    if (!s.game->load(mode == RunMode::level ? kLevelScene : kEndlessScene, &errors, 0)) {
      why = "the server cannot build the run's scene" +
            (errors.empty() ? std::string() : ": " + errors.front().to_string());
      return std::nullopt;
    }
    known = s.game->scene()->content_hash();
  }
  return known;
}

std::optional<Replayed> RunReplayer::replay(const Run& run, std::string& why) {
  State& s = *state_;
  auto fail = [&](std::string line) -> std::optional<Replayed> {
    why = std::move(line);
    return std::nullopt;
  };
  if (run.mode == RunMode::level && (run.level < 0 || run.level > level_table::kLastLevel))
    return fail("the run starts on level " + std::to_string(run.level) +
                ", which the game has not");
  // This may load a scene into the same game, so it has to come before the run's own load.
  const auto hash = content_hash(run.mode, why);
  if (!hash) return std::nullopt;
  if (*hash != run.content)
    return fail(
        "the run was played on other level content than this server's (another "
        "version of the game?)");

  // Needed even after content_hash(), which touches nothing when its hash is cached: the previous
  // run's settings would still be there.
  s.settings = SettingsStore::in_memory();
  // Stored ahead of the load, so that the level is in place when the scene is built.
  if (run.mode == RunMode::level) s.settings.set_int(keys::level_index, run.level);
  if (!s.game->load(run.mode == RunMode::level ? kLevelScene : kEndlessScene, nullptr, run.seed))
    return fail("the server cannot build the run's scene");
  Scene& scene = *s.game->scene();

  gameplay_script* level = nullptr;
  eless_player_script* hero = nullptr;
  if (run.mode == RunMode::level) {
    SceneObject* holder = scene.find_path("GamePlayscript");
    level = holder ? holder->get<gameplay_script>() : nullptr;
    if (!level) return fail("the server's level scene has no GamePlayscript");
  } else {
    // The hero is reached through the controller's player reference, and a gap at any step ends in
    // the same refusal.
    SceneObject* holder = scene.find_path("script");
    auto* controller = holder ? holder->get<edless_gameplay_script>() : nullptr;
    SceneObject* player = controller ? controller->player.get() : nullptr;
    hero = player ? player->get<eless_player_script>() : nullptr;
    if (!hero) return fail("the server's endless scene has no hero");
  }

  Replayed out;
  out.mode = run.mode;
  bool won_at_end = false;
  size_t next_event = 0;
  // Frames count from 1, and events must come in frame order: the cursor waits at the first event
  // whose frame is not the current one. Several taps in one frame make a single press.
  for (int32_t frame = 1; frame <= run.end; ++frame) {
    FrameInput input;
    for (; next_event < run.events.size() && run.events[next_event].frame == frame; ++next_event) {
      const RunEvent& e = run.events[next_event];
      if (e.kind == RunEvent::Kind::tap) {
        input.pressed = true;
        continue;
      }
      bool pressed = false;
      for (const char* path : controls_of(run.mode, e.kind)) {
        SceneObject* o = scene.find_path(path);
        Button* button = o ? o->get<Button>() : nullptr;
        // A control that is missing or does not take the press passes the turn to the next path,
        // so a start event can land on the retry button.
        if (button && button->press()) {
          pressed = true;
          break;
        }
      }
      if (!pressed)
        return fail(std::string("the run presses the ") + kind_name(e.kind) + " control in frame " +
                    std::to_string(frame) + ", where it is not on screen");
    }
    // Sampled before the frame, because a win shows only as is_play going from true to false
    // during it.
    const bool was_playing = level && level->is_play;
    s.game->run_frame(kFrameTime, input);
    // scene, level and hero point into the loaded scene and must not be used once the game has
    // moved to another.
    if (s.game->scene() != &scene)
      return fail("the run leaves its scene in frame " + std::to_string(frame));
    // The index is checked before it is used on kFinalStage. Play that stops on an earlier stage
    // does not count as a win.
    if (level && was_playing && !level->is_play && level->level_index >= 0 &&
        level->level_index <= level_table::kLastLevel &&
        level->inside_level_index ==
            level_table::kFinalStage[static_cast<size_t>(level->level_index)]) {
      // Each win overwrites the last. With an end of 900, a win in frame 500 alone leaves this
      // false and the run is refused; another in frame 900 makes it true.
      won_at_end = frame == run.end;
      out.level = level->level_index;
      out.time = level->level_time;
    }
  }
  out.frames = run.end;
  if (level && !won_at_end)
    return fail("the run does not win a level in its last frame (" + std::to_string(run.end) + ")");
  if (hero) out.score = hero->planet_count;
  return out;
}

}  // namespace orbit::proof
