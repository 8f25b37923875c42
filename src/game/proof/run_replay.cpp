// RunReplayer; see run_replay.h.
#include "proof/run_replay.h"

#include <array>
#include <limits>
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
#include "engine/state_hash.h"
#include "level/gameplay_script.h"
#include "level/level_ghost.h"
#include "memory/world_arena.h"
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
  if (mode == RunMode::endless)
    return kind == RunEvent::Kind::start ? std::vector<const char*>{"canvas_intro/start_button"}
                                         : std::vector<const char*>{};
  switch (kind) {
    case RunEvent::Kind::start:
      return {"UI/start_to_play_btn", "UI/lose_System/retry_btn"};
    case RunEvent::Kind::next:
      return {"UI/next_btn"};
    case RunEvent::Kind::tap:
      break;
  }
  return {};
}

const char* kind_name(RunEvent::Kind kind) {
  return kind == RunEvent::Kind::next ? "next-level" : "start";
}

// The game a run is played in, with the services it is given.
struct World {
  World(SceneCatalog catalog, const TypeRegistry& types, SceneFileCache& files)
      : log(false), device(log) {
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
  std::unique_ptr<HttpClient> http;
  Services services;
  std::unique_ptr<Game> game;
};

// Where a level scene's parts are, found once after its load.
struct LevelParts {
  Scene* scene = nullptr;
  gameplay_script* level = nullptr;
  level_ghost* ghost = nullptr;
};

LevelParts level_parts(Game& game) {
  LevelParts parts;
  parts.scene = game.scene();
  SceneObject* holder = parts.scene->find_path("GamePlayscript");
  parts.level = holder ? holder->get<gameplay_script>() : nullptr;
  SceneObject* ghost = parts.scene->find_with_component(level_ghost::type_name);
  parts.ghost = ghost ? ghost->get<level_ghost>() : nullptr;
  return parts;
}

// A level's world as it was right after the level's load.
struct KeptLevel {
  memory::WorldArena::Image image;
  LevelParts parts;
  uint64_t seed = 0;
};

}  // namespace

// One run being played: its scene, where it is, and what it found so far.
struct RunReplayer::Replay {
  Run run;
  Track track = Track::none;
  Game* game = nullptr;
  memory::WorldArena* arena = nullptr;  // the world's, when it lives in one
  Scene* scene = nullptr;
  gameplay_script* level = nullptr;
  eless_player_script* hero = nullptr;
  level_ghost* ghost = nullptr;
  int32_t frame = 1;  // the next frame to play
  size_t next_event = 0;
  bool won_at_end = false;
  std::optional<std::string> refused;
  Replayed out;
  ghost::Run poses;  // endless: from the last start press
  bool over() const { return refused || frame > run.end; }
};

// The replayer's worlds: one on the heap, where content hashes are taken
// and endless runs played, and one in a world arena for level runs, with
// each level's world kept as its load left it. Members are destroyed in
// reverse: each world before the arena it lives in, all before the files.
struct RunReplayer::State {
  // A level's world (the game, its scene and Box2D's bodies) takes about
  // 2 MB, far below the default bound.
  State(SceneCatalog catalog, const TypeRegistry& types, Start start, size_t world_bytes)
      : cold(std::make_unique<World>(catalog, types, files)) {
    std::string why;
    if (start == Start::restore && (arena = memory::WorldArena::create(world_bytes, why))) {
      {
        const memory::ArenaScope inside(arena.get());
        warm = std::make_unique<World>(std::move(catalog), types, files);
      }
      bare = arena->capture();
    }
  }

  // Gives up the arena's world (it outgrew the arena): every level builds
  // its scene per run from here on.
  void drop_warm() {
    for (auto& k : kept) k.reset();
    warm.reset();
    arena.reset();
  }

  SceneFileCache files;  // before the worlds, which refer to it
  std::unique_ptr<World> cold;
  std::unique_ptr<memory::WorldArena> arena;
  std::unique_ptr<World> warm;
  // The arena's world before any load: each level is built from it, so a
  // level's copy holds that level's scene and not what earlier loads freed.
  memory::WorldArena::Image bare;
  std::array<std::optional<KeptLevel>, level_table::kLevelCount> kept;
  std::array<std::optional<uint64_t>, 2> hashes;
  std::optional<Replay> replay;
};

std::unique_ptr<RunReplayer> RunReplayer::create(const std::filesystem::path& scenes_dir,
                                                 const TypeRegistry& types, std::string& error,
                                                 Start start, size_t world_bytes) {
  auto catalog = SceneCatalog::open(scenes_dir, error);
  if (!catalog) return nullptr;
  return create(std::move(*catalog), types, start, world_bytes);
}

std::unique_ptr<RunReplayer> RunReplayer::create(SceneCatalog catalog, const TypeRegistry& types,
                                                 Start start, size_t world_bytes) {
  return std::unique_ptr<RunReplayer>(
      new RunReplayer(std::make_unique<State>(std::move(catalog), types, start, world_bytes)));
}

RunReplayer::RunReplayer(std::unique_ptr<State> state) : state_(std::move(state)) {}
RunReplayer::~RunReplayer() = default;

std::optional<uint64_t> RunReplayer::content_hash(RunMode mode, std::string& why) {
  auto& known = state_->hashes[mode == RunMode::level ? 0 : 1];
  if (!known) {
    World& w = *state_->cold;
    state_->replay.reset();
    w.settings = SettingsStore::in_memory();
    std::vector<SceneError> errors;
    if (!w.game->load(mode == RunMode::level ? kLevelScene : kEndlessScene, &errors, 0)) {
      why = "the server cannot build the run's scene" +
            (errors.empty() ? std::string() : ": " + errors.front().to_string());
      return std::nullopt;
    }
    known = w.game->scene()->content_hash();
  }
  return known;
}

std::optional<Replayed> RunReplayer::replay(const Run& run, std::string& why, Track track) {
  if (!begin(run, why, track)) return std::nullopt;
  return finish(why);
}

bool RunReplayer::begin(const Run& run, std::string& why, Track track) {
  State& s = *state_;
  s.replay.reset();
  auto fail = [&](std::string line) {
    why = std::move(line);
    return false;
  };
  if (run.mode == RunMode::level && (run.level < 0 || run.level > level_table::kLastLevel))
    return fail("the run starts on level " + std::to_string(run.level) +
                ", which the game has not");
  const auto hash = content_hash(run.mode, why);
  if (!hash) return false;
  if (*hash != run.content)
    return fail(
        "the run was played on other level content than this server's (another "
        "version of the game?)");

  Replay r;
  r.run = run;
  r.track = track;
  r.out.mode = run.mode;
  if (run.mode == RunMode::level) {
    if (!start_level(r, why)) return false;
    if (track != Track::ghost) r.ghost = nullptr;
    if (!r.level) return fail("the server's level scene has no GamePlayscript");
    if (track == Track::ghost && !r.ghost)
      return fail("the level scene has no level_ghost to record the run");
  } else {
    World& w = *s.cold;
    w.settings = SettingsStore::in_memory();
    if (!w.game->load(kEndlessScene, nullptr, run.seed))
      return fail("the server cannot build the run's scene");
    r.game = w.game.get();
    r.scene = w.game->scene();
    SceneObject* holder = r.scene->find_path("script");
    auto* controller = holder ? holder->get<edless_gameplay_script>() : nullptr;
    SceneObject* player = controller ? controller->player.get() : nullptr;
    r.hero = player ? player->get<eless_player_script>() : nullptr;
    if (!r.hero) return fail("the server's endless scene has no hero");
  }
  s.replay = std::move(r);
  return true;
}

// A level run's start: its level's kept world copied back (and its scene's
// generator started from the run's seed), or the level's scene built, in
// the arena when there is one (and then kept), else on the heap.
bool RunReplayer::start_level(Replay& r, std::string& why) {
  State& s = *state_;
  const Run& run = r.run;
  // A world that outgrew its arena is not all in its kept copies.
  if (s.arena && s.arena->overflowed()) s.drop_warm();
  auto& kept = s.kept[static_cast<size_t>(run.level)];
  if (kept) {
    s.arena->restore(kept->image);
    const memory::ArenaScope inside(s.arena.get());
    if (run.seed == kept->seed || kept->parts.scene->reseed(run.seed)) {
      r.game = s.warm->game.get();
      r.arena = s.arena.get();
      r.scene = kept->parts.scene;
      r.level = kept->parts.level;
      r.ghost = kept->parts.ghost;
      return true;
    }
  }
  World& w = s.warm ? *s.warm : *s.cold;
  if (s.arena) s.arena->restore(s.bare);
  LevelParts parts;
  {
    const memory::ArenaScope inside(s.arena.get());
    w.settings = SettingsStore::in_memory();
    w.settings.set_int(keys::level_index, run.level);
    if (!w.game->load(kLevelScene, nullptr, run.seed)) {
      why = "the server cannot build the run's scene";
      return false;
    }
    parts = level_parts(*w.game);
  }
  if (s.arena && s.arena->overflowed()) {
    // The scene is whole, part of it on the heap: this run plays in it, and
    // the next gives the arena up.
    kept.reset();
  } else if (s.arena) {
    kept = KeptLevel{s.arena->capture(), parts, run.seed};
  }
  r.game = w.game.get();
  r.arena = s.arena.get();
  r.scene = parts.scene;
  r.level = parts.level;
  r.ghost = parts.ghost;
  return true;
}

std::optional<uint64_t> RunReplayer::state_hash() {
  State& s = *state_;
  if (!s.replay) return std::nullopt;
  const memory::ArenaScope inside(s.replay->arena);
  Scene& scene = *s.replay->scene;
  Random next = scene.random();  // a copy: the scene's own draws stay as they are
  return chain_hash(orbit::state_hash(scene), next.next_u64());
}

size_t RunReplayer::world_bytes() const {
  return state_->arena ? state_->arena->used() : 0;
}

size_t RunReplayer::kept_bytes() const {
  size_t bytes = 0;
  for (const auto& k : state_->kept)
    if (k) bytes += k->image.bytes.size();
  return bytes;
}

// What the replay keeps of its own (the refusal, the poses) takes the heap;
// only the calls into the world run in its arena.
bool RunReplayer::step(int32_t frames) {
  State& s = *state_;
  if (!s.replay) return true;
  Replay& r = *s.replay;
  Scene& scene = *r.scene;
  const Run& run = r.run;
  for (int32_t played = 0; played < frames && !r.over(); ++played, ++r.frame) {
    const int32_t frame = r.frame;
    FrameInput input;
    bool started = false;
    for (; r.next_event < run.events.size() && run.events[r.next_event].frame == frame;
         ++r.next_event) {
      const RunEvent& e = run.events[r.next_event];
      if (e.kind == RunEvent::Kind::tap) {
        input.pressed = true;
        continue;
      }
      bool pressed = false;
      for (const char* path : controls_of(run.mode, e.kind)) {
        const memory::ArenaScope inside(r.arena);
        SceneObject* o = scene.find_path(path);
        Button* button = o ? o->get<Button>() : nullptr;
        if (button && button->press()) {
          pressed = true;
          break;
        }
      }
      if (!pressed) {
        r.refused = std::string("the run presses the ") + kind_name(e.kind) + " control in frame " +
                    std::to_string(frame) + ", where it is not on screen";
        return true;
      }
      started = started || e.kind == RunEvent::Kind::start;
    }
    const bool was_playing = r.level && r.level->is_play;
    {
      const memory::ArenaScope inside(r.arena);
      r.game->run_frame(kFrameTime, input);
    }
    if (r.game->scene() != &scene) {
      r.refused = "the run leaves its scene in frame " + std::to_string(frame);
      return true;
    }
    gameplay_script* level = r.level;
    if (level && was_playing && !level->is_play && level->level_index >= 0 &&
        level->level_index <= level_table::kLastLevel &&
        level->inside_level_index ==
            level_table::kFinalStage[static_cast<size_t>(level->level_index)]) {
      r.won_at_end = frame == run.end;
      r.out.level = level->level_index;
      r.out.time = level->level_time;
    }
    if (r.hero && r.track == Track::ghost) {
      if (started) r.poses = {};
      if (r.poses.poses.size() < ghost::kMaxFrames) {
        if (input.pressed) r.poses.taps.push_back(static_cast<int32_t>(r.poses.poses.size()));
        const Transform& t = r.hero->transform();
        const Vec3 at = t.position();
        r.poses.poses.push_back({at.x, at.y, at.z, t.rotation().z_degrees()});
      }
    }
  }
  return r.over();
}

std::optional<Replayed> RunReplayer::finish(std::string& why) {
  State& s = *state_;
  if (!s.replay) {
    why = "no run is being replayed";
    return std::nullopt;
  }
  step(std::numeric_limits<int32_t>::max());
  std::optional<Replay> r = std::move(s.replay);
  s.replay.reset();
  if (r->refused) {
    why = *r->refused;
    return std::nullopt;
  }
  r->out.frames = r->run.end;
  if (r->level && !r->won_at_end) {
    why = "the run does not win a level in its last frame (" + std::to_string(r->run.end) + ")";
    return std::nullopt;
  }
  if (r->hero) r->out.score = r->hero->planet_count;
  if (r->ghost) {
    // The ghost keeps the fastest win of the scene's life, which for a
    // record is its last one.
    const ghost::Run* best = r->ghost->best();
    if (!best || best->time != r->out.time) {
      why = "the run's last win is not its fastest";
      return std::nullopt;
    }
    r->out.ghost = *best;
  } else if (r->hero && r->track == Track::ghost) {
    r->poses.level = -1;
    r->poses.time = static_cast<float>(r->poses.poses.size()) * kFrameTime;
    r->out.ghost = std::move(r->poses);
  }
  return std::move(r->out);
}

}  // namespace orbit::proof
