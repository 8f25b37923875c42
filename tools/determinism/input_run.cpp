// Playing a run from its inputs (input_run.h) on the engine core and the
// game's classes alone: the services a scene needs are wired here with the
// simulated device, an in-memory store and no records server.
#include "determinism/input_run.h"

#include <charconv>
#include <memory>
#include <sstream>
#include <string_view>

#include "engine/components/button.h"
#include "engine/device.h"
#include "engine/engine_types.h"
#include "engine/game.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_catalog.h"
#include "engine/settings_store.h"
#include "engine/state_hash.h"
#include "records/daily_course.h"
#include "registry/game_types.h"
#include "storage/stored_keys.h"

namespace orbit::determinism {

namespace {

// Turns a run line into an InputRun and back, and plays an InputRun frame by frame into hashes of
// the scene's state. parse_input_run establishes what play_input_run builds on: events in frame
// order, each from 0 up to below the frame count. The player wires its own services, loads the
// scene, gives each frame its events and hashes the scene after it, so that two plays can be
// compared by one chained number.
template <class N>
bool number(std::string_view text, N& out) {
  // from_chars takes no leading space or plus sign, and the end check refuses leftovers, so "60x"
  // and an empty text fail, as does a value too large for N.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<InputRun> parse_input_run(const std::string& line, std::string& error) {
  std::istringstream in(line);
  InputRun run;
  std::string seed, level, frames;
  constexpr std::string_view kDaily = "daily:";
  // A daily seed fills daily_day and leaves run.seed at its default of 1.
  auto read_seed = [&] {
    if (!seed.starts_with(kDaily)) return number(seed, run.seed);
    run.daily_day = records::parse_date(std::string_view(seed).substr(kDaily.size()));
    return run.daily_day.has_value();
  };
  if (!(in >> run.name >> run.scene >> seed >> level >> frames) || !read_seed() ||
      !number(level, run.level) || !number(frames, run.frames) || run.frames < 0) {
    error = "expected NAME SCENE SEED LEVEL FRAMES EVENT..., got '" + line + "'";
    return std::nullopt;
  }
  std::string event;
  int64_t last = 0;
  while (in >> event) {
    InputEvent e;
    const size_t colon = event.find(':');
    // event holds at least one character, since >> succeeded. In p120:Menu/Play the first colon is
    // at index 4, so the frame is 120 and the path is all that follows, later colons included.
    // Without a path, as in p120 or p120:, it is no press and is refused below.
    const bool press = event[0] == 'p' && colon != std::string::npos && colon + 1 < event.size();
    const std::string_view at =
        std::string_view(event).substr(1, press ? colon - 1 : std::string::npos);
    // Equal frames may follow each other. As last starts at 0, a negative frame fails too; with 60
    // frames the highest one allowed is 59.
    if ((event[0] != 't' && !press) || !number(at, e.frame) || e.frame < last ||
        e.frame >= run.frames) {
      error =
          run.name + ": event '" + event + "' is not tF or pF:PATH in frame order below " + frames;
      return std::nullopt;
    }
    if (press) e.press = event.substr(colon + 1);
    last = e.frame;
    run.events.push_back(std::move(e));
  }
  return run;
}

// The parser splits at whitespace, so a name, scene or path must hold none for this line to read
// back as the same run.
std::string format_input_run(const InputRun& run) {
  const std::string seed =
      run.daily_day ? "daily:" + records::date_text(*run.daily_day) : std::to_string(run.seed);
  std::string line = run.name + " " + run.scene + " " + seed + " " + std::to_string(run.level) +
                     " " + std::to_string(run.frames);
  for (const InputEvent& e : run.events)
    line += e.press.empty() ? " t" + std::to_string(e.frame)
                            : " p" + std::to_string(e.frame) + ":" + e.press;
  return line;
}

std::optional<RunHashes> play_input_run(const SceneCatalog& scenes, const InputRun& run,
                                        int64_t every, std::string& error) {
  Log log(false);
  SettingsStore settings = SettingsStore::in_memory();
  SimDevice device(log);
  const std::unique_ptr<HttpClient> http = make_unreachable_http_client();
  TypeRegistry types;
  register_engine_types(types);
  register_game_types(types);
  // The services point at the locals above, which are declared before the game so that they
  // outlive it.
  Services services;
  services.log = &log;
  services.settings = &settings;
  services.device = &device;
  services.http = http.get();
  services.types = &types;
  services.seed = run.seed;
  if (run.level >= 0) settings.set_int(keys::level_index, run.level);

  Game game(services, scenes);
  std::vector<SceneError> errors;
  const std::optional<uint64_t> scene_seed =
      run.daily_day ? std::optional<uint64_t>(records::daily_seed(*run.daily_day)) : std::nullopt;
  if (!game.load(run.scene, &errors, scene_seed)) {
    error = run.name + ": cannot load " + run.scene +
            (errors.empty() ? "" : ": " + errors.front().to_string());
    return std::nullopt;
  }
  RunHashes out;
  auto next = run.events.begin();
  for (int64_t frame = 0; frame < run.frames; ++frame) {
    FrameInput input;
    // next moves on only when its frame is the current one, so an event out of order would block
    // those after it. Several taps in one frame merge into one, while each press acts at once,
    // before the frame runs.
    for (; next != run.events.end() && next->frame == frame; ++next) {
      if (next->press.empty()) {
        input.pressed = true;
        continue;
      }
      SceneObject* o = game.scene()->find_path(next->press);
      Button* button = o ? o->get<Button>() : nullptr;
      if (!button || !button->press()) {
        error = run.name + ": frame " + std::to_string(frame) + ": the Button on " + next->press +
                " cannot be pressed";
        return std::nullopt;
      }
    }
    game.run_frame(1.0f / 60.0f, input);
    const uint64_t hash = state_hash(*game.scene());
    out.chain = chain_hash(out.chain, hash);
    // With every at 60, the frames with index 59 and 119 are sampled, the 60th and 120th to run.
    if (every > 0 && (frame + 1) % every == 0) out.sampled.push_back(hash);
  }
  return out;
}

}  // namespace orbit::determinism
