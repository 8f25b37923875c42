// The level autoplay; see level_autoplay.h.
#include "solver/level_autoplay.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "backends/offscreen/offscreen.h"
#include "bodies/player_script.h"
#include "content/art/sprite_library.h"
#include "engine/scene.h"
#include "headless/scenario/interpreter.h"
#include "level/gameplay_script.h"
#include "level/gameplay_validation.h"
#include "registry/game_types.h"
#include "solver/level_solver.h"

namespace orbit {

namespace {

using scenario::Command;
using scenario::FramesCommand;
using scenario::ScreenshotCommand;
using scenario::TapCommand;

// The middle leap is drawn this far into its flight.
constexpr int32_t kMidFlightFrames = 12;
// After the win: the rating panel is up 3 s later, the finale's in 0.1 s.
constexpr int32_t kAfterWinFrames = 200;

// Builds a screenshot command for one moment: level index 3 and "mid" give level_03_mid.png inside
// the directory. The line is 0 because the command comes from no line of the replay.
Command shot(const std::filesystem::path& dir, int32_t level, const char* moment) {
  char name[48];
  std::snprintf(name, sizeof name, "level_%02d_%s.png", level, moment);
  return {0, std::string("screenshot ") + name, ScreenshotCommand{(dir / name).string()}};
}

// Draws the three moments into the script, without moving a single tap:
// before the first tap, a few frames into the middle one's flight (inside
// the wait that follows it), and a while after the win.
void add_screenshots(std::vector<Command>& commands, const std::filesystem::path& dir,
                     int32_t level) {
  // Positions in the command list, not frame numbers, of every tap.
  std::vector<size_t> taps;
  for (size_t i = 0; i < commands.size(); ++i)
    if (std::holds_alternative<TapCommand>(commands[i].body)) taps.push_back(i);
  // Without a tap there is no moment to anchor to, so the script is left as it was and not even
  // the last picture is added.
  if (taps.empty()) return;

  std::vector<Command> out;
  const size_t first = taps.front();
  // With an even number of taps this is the earlier of the two in the middle: 5 taps give the
  // third, 4 taps give the second.
  const size_t middle = taps[(taps.size() - 1) / 2];
  for (size_t i = 0; i < commands.size(); ++i) {
    if (i == first) out.push_back(shot(dir, level, "start"));
    // The pointer looks into the old list, which stays untouched until the new one replaces it at
    // the end.
    const auto* wait = std::get_if<FramesCommand>(&commands[i].body);
    // The tap, its own frame, then the wait for the next tap.
    if (i == middle + 2 && wait && wait->count > kMidFlightFrames) {
      // A wait of 40 becomes 12, the picture, then 28: the sum is still 40, so later taps keep
      // their frames. The original wait is then skipped, or it would run twice. If the wait is 12
      // frames or shorter, or another command stands in that place, the script gets no mid
      // picture.
      out.push_back({commands[i].line, "", FramesCommand{kMidFlightFrames}});
      out.push_back(shot(dir, level, "mid"));
      out.push_back({commands[i].line, "", FramesCommand{wait->count - kMidFlightFrames}});
      continue;
    }
    out.push_back(commands[i]);
  }
  // These frames come after all of the replay's own commands, so its checks see the game as they
  // would without pictures at the end.
  out.push_back({0, "", FramesCommand{kAfterWinFrames}});
  out.push_back(shot(dir, level, "won"));
  commands = std::move(out);
}

// What the game says about the run: "" when it was won.
std::string judge(Scene& scene, int32_t level) {
  // The tests go from the controller's presence to the hero's planet, and the first that does not
  // hold gives the reason.
  SceneObject* holder = scene.find_path("GamePlayscript");
  gameplay_script* game = holder ? holder->get<gameplay_script>() : nullptr;
  if (!game) return "the scene has no GamePlayscript with a gameplay_script";
  // Indexing the table by level relies on the range check at the top of run_level_autoplay.
  const int32_t last = level_table::kFinalStage[static_cast<size_t>(level)];
  if (game->level_index != level)
    return "the run was of level index " + std::to_string(game->level_index);
  if (game->is_play)
    return "the run is still going at stage " + std::to_string(game->inside_level_index);
  if (game->inside_level_index != last)
    return "the run ended at stage " + std::to_string(game->inside_level_index) +
           ", not at the final stage " + std::to_string(last);
  const StageList& planets = level_planets(*game, level);
  const player_script* hero = game->player ? game->player->get<player_script>() : nullptr;
  // The planet array's size is tested before it is indexed by the final stage. The planets are
  // compared as objects, so standing on any other body does not count.
  if (!hero || planets.size() <= static_cast<size_t>(last) || !hero->planet ||
      hero->planet.get() != planets[static_cast<size_t>(last)].get())
    return "the hero is not held by the level's last planet";
  return "";
}

}  // namespace

int run_level_autoplay(const LevelAutoplayOptions& options, std::ostream& out, std::ostream& err) {
  // This has to come first: the level also picks the replay file and later indexes the final stage
  // table.
  if (options.level < 0 || options.level >= level_table::kLevelCount) {
    err << "autoplay: no level " << options.level << " (0 to " << level_table::kLastLevel << ")\n";
    return 2;
  }
  const std::filesystem::path file = options.replay.empty()
                                         ? solver::replay_path(options.scenes_dir, options.level)
                                         : options.replay;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "autoplay: " << file.string() << " cannot be read (run orbithop-sim solve --level "
        << options.level << " to write it)\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  scenario::Script script = scenario::parse_script(file.string(), text.str());
  // Every parse error is printed before giving up, so that a broken replay can be mended in one
  // go.
  for (const auto& e : script.errors)
    err << file.string() << ":" << e.line << ": " << e.message << "\n";
  if (!script.errors.empty()) return 2;

  // Done before the screenshots are added, because those find the middle wait by its position
  // after the tap.
  if (options.data_dir) {
    auto& c = script.commands;
    c.erase(std::remove_if(c.begin(), c.end(),
                           [](const Command& cmd) {
                             return std::holds_alternative<scenario::ExpectPrefCommand>(cmd.body);
                           }),
            c.end());
  }
  if (options.screenshots) {
    // With an error code the call reports failure through it instead of throwing; a directory that
    // already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(*options.screenshots, ec);
    if (ec) {
      err << "autoplay: cannot create " << options.screenshots->string() << ": " << ec.message()
          << "\n";
      return 2;
    }
    add_screenshots(script.commands, *options.screenshots, options.level);
  }

  RuntimeOptions runtime_options;
  runtime_options.scenes_dir = options.scenes_dir;
  runtime_options.records_url = options.records_url;
  runtime_options.data_dir = options.data_dir;
  runtime_options.register_types = register_game_types;
  runtime_options.make_sprites = make_game_sprites;
  std::string error;
  auto runtime = HeadlessRuntime::create(std::move(runtime_options), error);
  if (!runtime) {
    err << "autoplay: " << error << "\n";
    return 2;
  }
  // The hook must be in place before the interpreter runs, since the screenshot commands are part
  // of the script.
  if (options.shot_width > 0 && options.shot_height > 0)
    runtime->screenshot_hook =
        make_screenshot_hook(make_game_sprites, options.shot_width, options.shot_height);
  // The status is kept rather than returned at once, because a script that passed may still have
  // left the level unwon.
  const scenario::Status played = scenario::Interpreter(*runtime, out, err).run(script);
  // Fetched only after the run, as it is the script that loads the scene, and it may be null if
  // none was loaded.
  Scene* scene = runtime->game().scene();
  const std::string verdict = scene ? judge(*scene, options.level) : "no scene was loaded";
  if (!verdict.empty()) {
    err << "autoplay: level " << options.level + 1 << " (index " << options.level
        << ") not won: " << verdict << "\n";
    // A script that could not be used gives 2 even though the judge also found no win; every other
    // loss gives 1.
    return played == scenario::kUnusable ? 2 : 1;
  }
  SceneObject* holder = scene->find_path("GamePlayscript");
  // Neither lookup needs a check here: an empty verdict means the judge found this same object and
  // its script.
  const gameplay_script& game = *holder->get<gameplay_script>();
  char took[32];
  std::snprintf(took, sizeof took, "%.2f", static_cast<double>(game.level_time));
  out << "autoplay: level " << options.level + 1 << " (index " << options.level << ") won in "
      << took << " s over " << game.inside_level_index + 1 << " stages";
  if (options.screenshots) out << "; screenshots in " << options.screenshots->string();
  out << "\n";
  // The replay's own checks are part of the verdict too: a failed one is
  // already reported above it.
  return played == scenario::kPassed ? 0 : 1;
}

}  // namespace orbit
