// `orbithop-sim autoplay --level N`: the command line of the level autoplay
// (solver/level_autoplay.h).
#include <iostream>

#include "cli/command_line.h"
#include "sim/sim_command.h"
#include "solver/level_autoplay.h"

namespace orbit::sim {

namespace {

// Translates the command line into LevelAutoplayOptions and leaves the playing and judging to
// run_level_autoplay, whose status it returns. Options that were not given are left at the
// struct's defaults, which is how the level's own replay, a fresh store and no records server are
// chosen.
int autoplay_level(const std::vector<std::string>& args) {
  // The command's usage text starts at N because the flag is part of its name, so the flag is put
  // back in front for the parser.
  cli::CommandLine line(program_name(level_autoplay_command),
                        std::string("--level ") + level_autoplay_command.usage,
                        level_autoplay_command.summary);
  std::optional<std::string> level_text, scenes, records, data_dir, screenshots, replay, size;
  line.value("--level", "N", "the level index to play, 0 to 14", level_text);
  line.value("--scenes", "DIR", kScenesHelp, scenes);
  line.value("--replay", "FILE", "play this replay (default: the level's own)", replay);
  line.value("--records", "URL|none", kRecordsHelp, records);
  line.value("--data-dir", "DIR", kDataDirHelp, data_dir);
  line.value("--screenshots", "DIR", "draw the start, the middle leap and the win into DIR",
             screenshots);
  line.value("--screenshot-size", "WxH", "those pictures' size (default 540x960)", size);
  if (const auto status = line.parse(args)) return *status;
  std::optional<uint64_t> level;
  if (level_text && !(level = cli::read_count(*level_text, 0, UINT64_MAX)))
    return line.fail("--level takes a whole number from 0, got '" + *level_text + "'");
  // Reached with an empty level only when --level was not read at all; a bad number has already
  // failed above.
  if (!level) return line.fail("give --level N");
  orbit::LevelAutoplayOptions options;
  options.scenes_dir = scenes_dir(scenes);
  // Capping before the cast keeps a huge index out of range instead of letting it wrap: 4294967296
  // would narrow to 0 and play the first level, but as 1 << 30 it is refused.
  options.level = static_cast<int32_t>(std::min<uint64_t>(*level, 1u << 30));
  if (replay) options.replay = *replay;
  if (records && *records != "none") options.records_url = *records;
  if (data_dir) options.data_dir = *data_dir;
  if (screenshots) options.screenshots = *screenshots;
  if (size) {
    // The lower bound of 1 matters later, since run_level_autoplay uses the size only when both
    // sides are above 0.
    const auto read = cli::read_size(*size, {1, 1}, {4096, 4096});
    if (!read) return line.fail("--screenshot-size wants WIDTHxHEIGHT (1 to 4096), got " + *size);
    options.shot_width = read->width;
    options.shot_height = read->height;
  }
  return run_level_autoplay(options, std::cout, std::cerr);
}

}  // namespace

const SimCommand level_autoplay_command{
    "autoplay --level",
    "N [--scenes DIR] [--replay FILE] [--records URL|none] [--data-dir DIR] "
    "[--screenshots DIR [--screenshot-size WxH]]",
    "play a level from its replay and check that it is won", autoplay_level};

}  // namespace orbit::sim
