// The endless autoplay command; see endless_autoplay.h.
#include "endless_autoplay/endless_autoplay.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backends/offscreen/offscreen.h"
#include "cli/command_line.h"
#include "content/art/sprite_library.h"
#include "endless_autopilot/endless_autopilot.h"
#include "endless_autoplay/contact_sheet.h"
#include "engine/art/png_writer.h"
#include "headless/headless_runtime.h"
#include "records/daily_course.h"
#include "registry/game_types.h"
#include "sim/sim_command.h"

namespace orbit {

namespace {
// Runs the endless scene headless with a bot at the controls and turns the outcome into an exit
// status. autoplay_endless makes options from the command's flags; run_endless_autoplay loads the
// scene, plays the planets in two halves with pictures around them, then writes the sheet and the
// input line and prints the tally. The bot, the pictures and the sheet share one running scene, so
// extra frames played for the sheet move the run itself on. A picture, sheet or input file that
// cannot be made is reported but leaves the exit status alone.
constexpr const char* kEndlessScene = "EdlessModeGameplay";
// Frames after reaching a planet before its picture: the camera has turned
// to the next planet by then.
constexpr int kSheetSettleFrames = 30;
constexpr int kSheetColumns = 5;
constexpr int kSheetShrink = 2;
}  // namespace

int run_endless_autoplay(const EndlessAutoplayOptions& options, std::ostream& out) {
  // The scene's file as the build lists it, or where the endless scene lives
  // when the build does not list it.
  std::string error;
  // This path also serves when the catalog cannot be opened: that error is not printed, and a
  // missing file shows up at the load below.
  std::filesystem::path file = options.scenes_dir / "endless" / "EdlessModeGameplay.json";
  if (auto catalog = SceneCatalog::open(options.scenes_dir, error))
    if (const SceneEntry* entry = catalog->find(kEndlessScene)) file = entry->file;

  RuntimeOptions runtime_options;
  runtime_options.scenes_dir = options.scenes_dir;
  runtime_options.seed = options.seed;
  runtime_options.register_types = register_game_types;
  runtime_options.make_sprites = make_game_sprites;
  runtime_options.records_url = options.records_url;
  runtime_options.data_dir = options.data_dir;
  // The runtime gets a catalog of this one scene, so the build's other scenes play no part in the
  // run.
  HeadlessRuntime runtime(std::move(runtime_options), SceneCatalog::of({{kEndlessScene, file}}));
  runtime.frame_time = options.frame_time;

  std::vector<SceneError> errors;
  const std::optional<uint64_t> scene_seed =
      options.daily_day ? std::optional<uint64_t>(records::daily_seed(*options.daily_day))
                        : std::nullopt;
  if (!runtime.game().load(kEndlessScene, &errors, scene_seed)) {
    out << "endless autoplay: cannot load " << file.string() << "\n";
    for (const auto& e : errors) out << "  " << e.to_string() << "\n";
    return 2;
  }

  // Pictures of the start screen, the middle of the course and its end.
  auto picture = [&](const char* moment) {
    if (!options.screenshots || !runtime.screenshot_hook) return;
    // With an error_code, a folder that cannot be made does not throw and end the run.
    std::error_code ec;
    std::filesystem::create_directories(*options.screenshots, ec);
    const auto shot = *options.screenshots / (std::string("endless_") + moment + ".png");
    if (!runtime.screenshot_hook(runtime.scene(), shot.string(), {}, error))
      out << "endless autoplay: " << error << "\n";
  };

  EndlessAutopilot bot(runtime);
  std::string inputs;
  // The bot gets a pointer to the string, which is read only once the play is over.
  if (options.inputs) bot.record_inputs(&inputs);
  // With the defaults this is 100 * 600 = 60000 frames. Each play_until call below gets this same
  // total, not a share for its own stretch.
  const uint64_t budget = uint64_t(options.planets) * options.frames_per_planet;

  std::optional<ContactSheet> sheet;
  std::unique_ptr<SpriteSource> sheet_sprites;
  // A step of 0 would never carry next_sheet_frame past the goal, and the loop in play_to would
  // not end.
  const int64_t every = std::max<int64_t>(1, options.sheet_every);
  int64_t next_sheet_frame = every;
  if (options.contact_sheet) {
    sheet.emplace(kSheetColumns, kSheetShrink);
    sheet_sprites = make_game_sprites();
  }
  // Plays up to `goal` planets, taking the sheet's frames on the way.
  auto play_to = [&](int64_t goal) {
    // next_sheet_frame lives outside the lambda, so the second call goes on where the first
    // stopped. With 100 planets and a step of 4, the first call takes planets 4 to 48 and the
    // second 52 to 100, 25 frames in all.
    for (; sheet && next_sheet_frame <= goal; next_sheet_frame += every) {
      if (!bot.play_until(next_sheet_frame, budget)) return false;
      // These frames are part of the run: when the goal is itself a planet for the sheet, 30 more
      // are played after it was reached.
      for (int i = 0; i < kSheetSettleFrames; ++i) bot.play_frame();
      Image frame;
      // The size is the same for each frame, as the sheet demands; at shrink 2 a thumbnail is 270
      // x 480.
      if (render_offscreen(runtime.scene(), *sheet_sprites, 540, 960, frame, error))
        sheet->add(frame);
      else
        out << "endless autoplay: " << error << "\n";
    }
    return bot.play_until(goal, budget);
  };

  // These frames go through the runtime and not the bot. Half the idle time keeps the picture
  // ahead of the start.
  runtime.frames(EndlessAutopilot::kIdleFramesBeforeStart / 2);
  picture("start");
  bool reached = play_to(options.planets / 2);
  picture("mid_run");
  // A first half that got stuck skips the second, but the end picture, the sheet and the input
  // line are still made.
  reached = reached && play_to(options.planets);
  picture("end");
  if (sheet) {
    const PngWriteResult written = write_png(options.contact_sheet->string(), sheet->compose());
    if (!written.ok) out << "endless autoplay: " << written.message << "\n";
  }
  if (options.inputs) {
    std::ofstream line(*options.inputs);
    // The line opens with a name, the scene and the seed. Seed 7 gives "endless_s7
    // EdlessModeGameplay 7"; a daily run has "daily:" and its date in the seed's place.
    if (options.daily_day) {
      const std::string date = records::date_text(*options.daily_day);
      line << "daily_" << date << " " << kEndlessScene << " daily:" << date;
    } else {
      line << "endless_s" << options.seed << " " << kEndlessScene << " " << options.seed;
    }
    line << " -1 " << runtime.scene().frame_count() << inputs << "\n";
    // A file that could not be opened leaves the stream failed, so this one test covers opening
    // and writing.
    if (!line.flush()) out << "endless autoplay: cannot write " << options.inputs->string() << "\n";
  }
  const EndlessTally& t = bot.tally();
  out << "endless autoplay: planets reached " << t.planets_reached << ", losses " << t.losses
      << " (adrift " << t.drift_losses << "), peak live objects " << t.peak_live_objects
      << ", longest flight " << t.longest_flight_seconds << " s"
      << ", frames " << t.frames << ", simulated " << t.simulated_seconds << " s"
      << (reached ? "" : " - stuck before the goal");
  if (options.screenshots) out << "; screenshots in " << options.screenshots->string();
  if (sheet)
    out << "; contact sheet of " << sheet->frames() << " frames in "
        << options.contact_sheet->string();
  out << "\n";
  return reached ? 0 : 1;
}

namespace sim {
namespace {

int autoplay_endless(const std::vector<std::string>& args) {
  cli::CommandLine line(program_name(endless_autoplay_command),
                        std::string("--endless ") + endless_autoplay_command.usage,
                        endless_autoplay_command.summary);
  std::optional<std::string> planets_text, seed_text, daily, scenes, records, data_dir, screenshots,
      sheet, every_text, inputs;
  // The dispatcher chooses this command by the flag but leaves it among the arguments, so the
  // parser has to know it. The value is not used further.
  bool endless = false;
  line.flag("--endless", "the endless bot plays", endless);
  line.value("--planets", "N", "planets to reach (default 100)", planets_text);
  line.value("--seed", "N", kSeedHelp, seed_text);
  line.value("--daily", "YYYY-MM-DD", "play that UTC day's daily course", daily);
  line.value("--scenes", "DIR", kScenesHelp, scenes);
  line.value("--records", "URL|none", kRecordsHelp, records);
  line.value("--data-dir", "DIR", kDataDirHelp, data_dir);
  line.value("--screenshots", "DIR", "draw the start, mid-run and the end into DIR", screenshots);
  line.value("--contact-sheet", "FILE", "a PNG of the run, a frame every few planets", sheet);
  line.value("--sheet-every", "N", "planets between the contact sheet's frames (default 4)",
             every_text);
  line.value("--inputs", "FILE", "write the run's inputs into FILE, as one line", inputs);
  if (const auto status = line.parse(args)) return *status;
  std::optional<uint64_t> planets, seed, every;
  // The assignment runs only when the flag was given, and an empty result is then an error.
  // Without the flag the optional stays empty and the default in EndlessAutoplayOptions holds. The
  // seed and the sheet's step work the same way.
  if (planets_text && !(planets = cli::read_count(*planets_text, 0, UINT64_MAX)))
    return line.fail("--planets takes a whole number from 0, got '" + *planets_text + "'");
  if (seed_text && !(seed = cli::read_count(*seed_text, 0, UINT64_MAX)))
    return line.fail("--seed takes a whole number from 0, got '" + *seed_text + "'");
  if (every_text && !(every = cli::read_count(*every_text, 1, 1u << 20)))
    return line.fail("--sheet-every takes a whole number from 1, got '" + *every_text + "'");
  EndlessAutoplayOptions options;
  if (daily && !(options.daily_day = orbit::records::parse_date(*daily)))
    return line.fail("--daily takes a date as YYYY-MM-DD, got '" + *daily + "'");
  options.scenes_dir = scenes_dir(scenes);
  // The cap keeps the frame budget far inside 64 bits: 2^30 planets * 600 frames is about 6.4e11.
  if (planets) options.planets = static_cast<int64_t>(std::min<uint64_t>(*planets, 1u << 30));
  if (seed) options.seed = *seed;
  // "none" leaves the address empty, just as leaving out the flag does.
  if (records && *records != "none") options.records_url = *records;
  if (data_dir) options.data_dir = *data_dir;
  if (screenshots) options.screenshots = *screenshots;
  if (sheet) options.contact_sheet = *sheet;
  if (every) options.sheet_every = static_cast<int64_t>(*every);
  if (inputs) options.inputs = *inputs;
  return run_endless_autoplay(options, std::cout);
}

}  // namespace

// The name holds a word and a flag: the dispatcher needs both to pick this command, and
// program_name keeps only the word, which is why the usage above adds "--endless" again.
const SimCommand endless_autoplay_command{
    "autoplay --endless",
    "[--planets N] [--seed N] [--daily YYYY-MM-DD] [--scenes DIR] [--records URL|none] [--data-dir "
    "DIR] "
    "[--screenshots DIR] [--contact-sheet FILE [--sheet-every N]] [--inputs FILE]",
    "let the endless bot play until it has reached N planets (default 100)", autoplay_endless};

}  // namespace sim
}  // namespace orbit
