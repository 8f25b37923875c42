// The endless autoplay command; see endless_autoplay.h.
#include "endless_autoplay.h"

#include <ostream>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "endless/endless_autopilot.h"
#include "platform/headless_runtime.h"

namespace orbit {

namespace {
constexpr const char* kEndlessScene = "EdlessModeGameplay";
}

int run_endless_autoplay(const EndlessAutoplayOptions& options, std::ostream& out) {
  // The scene's file as the build lists it, or where the endless scene lives
  // when the build does not list it.
  std::string error;
  std::filesystem::path file = options.scenes_dir / "endless" / "EdlessModeGameplay.json";
  if (auto catalog = SceneCatalog::open(options.scenes_dir, error))
    if (const SceneEntry* entry = catalog->find(kEndlessScene)) file = entry->file;

  RuntimeOptions runtime_options;
  runtime_options.scenes_dir = options.scenes_dir;
  runtime_options.seed = options.seed;
  runtime_options.register_types = register_game_types;
  HeadlessRuntime runtime(std::move(runtime_options), SceneCatalog::of({{kEndlessScene, file}}));
  runtime.frame_time = options.frame_time;

  std::vector<SceneError> errors;
  if (!runtime.game().load(kEndlessScene, &errors)) {
    out << "endless autoplay: cannot load " << file.string() << "\n";
    for (const auto& e : errors) out << "  " << e.to_string() << "\n";
    return 2;
  }

  EndlessAutopilot bot(runtime);
  const bool reached =
      bot.play_until(options.planets, uint64_t(options.planets) * options.frames_per_planet);
  const EndlessTally& t = bot.tally();
  out << "endless autoplay: planets reached " << t.planets_reached << ", losses " << t.losses
      << " (adrift " << t.drift_losses << "), peak live objects " << t.peak_live_objects
      << ", longest flight " << t.longest_flight_seconds << " s"
      << ", frames " << t.frames << ", simulated " << t.simulated_seconds << " s"
      << (reached ? "" : " - stuck before the goal") << "\n";
  return reached ? 0 : 1;
}

}  // namespace orbit
