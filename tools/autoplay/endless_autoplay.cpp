// The endless autoplay command; see endless_autoplay.h.
#include "endless_autoplay.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "autoplay/endless_autopilot.h"
#include "backends/headless_runtime.h"
#include "cli/command_line.h"
#include "content/art/sprite_library.h"
#include "sim/sim_command.h"

namespace orbit {

namespace {
// Runs the endless bot on a headless runtime and reports how far it got as one summary line and an
// exit status. The command at the end turns its arguments into EndlessAutoplayOptions for
// run_endless_autoplay, which finds and loads the scene, builds one EndlessAutopilot and plays in
// two stages with pictures before, between and after them. Both stages share the bot's tally, so
// their goals and the frame budget are running totals, not amounts per stage.
constexpr const char* kEndlessScene = "EdlessModeGameplay";
}

// Returns 0 when the goal was reached, 1 when the frame budget ran out first and 2 when the scene
// did not load. A failed picture is reported but leaves the status alone.
int run_endless_autoplay(const EndlessAutoplayOptions& options, std::ostream& out) {
  // The scene's file as the build lists it, or where the endless scene lives
  // when the build does not list it.
  std::string error;
  std::filesystem::path file = options.scenes_dir / "endless" / "EdlessModeGameplay.json";
  // A catalog that does not open, or has no entry for the scene, is no error here: the path above
  // stays and load reports it if it does not work.
  if (auto catalog = SceneCatalog::open(options.scenes_dir, error))
    if (const SceneEntry* entry = catalog->find(kEndlessScene)) file = entry->file;

  RuntimeOptions runtime_options;
  runtime_options.scenes_dir = options.scenes_dir;
  runtime_options.seed = options.seed;
  runtime_options.register_types = register_game_types;
  runtime_options.make_sprites = make_game_sprites;
  runtime_options.records_url = options.records_url;
  runtime_options.data_dir = options.data_dir;
  HeadlessRuntime runtime(std::move(runtime_options), SceneCatalog::of({{kEndlessScene, file}}));
  runtime.frame_time = options.frame_time;

  std::vector<SceneError> errors;
  if (!runtime.game().load(kEndlessScene, &errors)) {
    out << "endless autoplay: cannot load " << file.string() << "\n";
    for (const auto& e : errors) out << "  " << e.to_string() << "\n";
    return 2;
  }

  // Pictures of the start screen, the middle of the course and its end.
  auto picture = [&](const char* moment) {
    if (!options.screenshots || !runtime.screenshot_hook) return;
    // The error_code overload keeps a directory that cannot be made from throwing and ending the
    // run.
    std::error_code ec;
    std::filesystem::create_directories(*options.screenshots, ec);
    const auto shot = *options.screenshots / (std::string("endless_") + moment + ".png");
    if (!runtime.screenshot_hook(runtime.scene(), shot.string(), {}, error))
      out << "endless autoplay: " << error << "\n";
  };

  EndlessAutopilot bot(runtime);
  const uint64_t budget = uint64_t(options.planets) * options.frames_per_planet;
  // These 15 frames bypass the bot, so they add nothing to its tally or its idle count, and the
  // first picture comes before the bot could press start.
  runtime.frames(EndlessAutopilot::kIdleFramesBeforeStart / 2);
  picture("start");
  // With 101 planets the first stage stops at 50 and the second at 101; with 1 the first goal is
  // 0, so this returns at once without running a frame.
  bool reached = bot.play_until(options.planets / 2, budget);
  picture("mid_run");
  reached = reached && bot.play_until(options.planets, budget);
  picture("end");
  const EndlessTally& t = bot.tally();
  out << "endless autoplay: planets reached " << t.planets_reached << ", losses " << t.losses
      << " (adrift " << t.drift_losses << "), peak live objects " << t.peak_live_objects
      << ", longest flight " << t.longest_flight_seconds << " s"
      << ", frames " << t.frames << ", simulated " << t.simulated_seconds << " s"
      << (reached ? "" : " - stuck before the goal");
  if (options.screenshots) out << "; screenshots in " << options.screenshots->string();
  out << "\n";
  return reached ? 0 : 1;
}

namespace sim {
namespace {

int autoplay_endless(const std::vector<std::string>& args) {
  // The command's usage text leaves out --endless, so it is put in front here.
  cli::CommandLine line(program_name(endless_autoplay_command),
                        std::string("--endless ") + endless_autoplay_command.usage,
                        endless_autoplay_command.summary);
  std::optional<std::string> planets_text, seed_text, scenes, records, data_dir, screenshots;
  bool endless = false;
  line.flag("--endless", "the endless bot plays", endless);
  line.value("--planets", "N", "planets to reach (default 100)", planets_text);
  line.value("--seed", "N", kSeedHelp, seed_text);
  line.value("--scenes", "DIR", kScenesHelp, scenes);
  line.value("--records", "URL|none", kRecordsHelp, records);
  line.value("--data-dir", "DIR", kDataDirHelp, data_dir);
  line.value("--screenshots", "DIR", "draw the start, mid-run and the end into DIR", screenshots);
  if (const auto status = line.parse(args)) return *status;
  std::optional<uint64_t> planets, seed;
  if (planets_text && !(planets = cli::read_count(*planets_text, 0, UINT64_MAX)))
    return line.fail("--planets takes a whole number from 0, got '" + *planets_text + "'");
  if (seed_text && !(seed = cli::read_count(*seed_text, 0, UINT64_MAX)))
    return line.fail("--seed takes a whole number from 0, got '" + *seed_text + "'");
  EndlessAutoplayOptions options;
  options.scenes_dir = scenes_dir(scenes);
  // The clamp works on the unsigned value before the cast: 5000000000 becomes 1073741824, and so
  // does 18446744073709551615 instead of turning into -1.
  if (planets) options.planets = static_cast<int64_t>(std::min<uint64_t>(*planets, 1u << 30));
  if (seed) options.seed = *seed;
  // A missing --records and the word none both leave records_url at the default of the options.
  if (records && *records != "none") options.records_url = *records;
  if (data_dir) options.data_dir = *data_dir;
  if (screenshots) options.screenshots = *screenshots;
  return run_endless_autoplay(options, std::cout);
}

}  // namespace

const SimCommand endless_autoplay_command{
    "autoplay --endless",
    "[--planets N] [--seed N] [--scenes DIR] [--records URL|none] [--data-dir DIR] "
    "[--screenshots DIR]",
    "let the endless bot play until it has reached N planets (default 100)", autoplay_endless};

}  // namespace sim
}  // namespace orbit
