// `orbithop-sim autoplay --level N`: the command line of the level autoplay
// (tools/autoplay/level_autoplay.h).
#include <cstdio>
#include <iostream>

#include "app/sim_command.h"
#include "app/sim_options.h"
#include "autoplay/level_autoplay.h"

namespace orbit::sim {

namespace {

int autoplay_level(const std::vector<std::string>& args) {
  ArgList list(args);
  std::optional<uint64_t> level;
  std::optional<std::string> scenes, records, data_dir, screenshots, replay, size;
  std::vector<std::string> rest;
  if (!list.take_count("--level", level) || !list.take_value("--scenes", scenes) ||
      !list.take_value("--records", records) || !list.take_value("--data-dir", data_dir) ||
      !list.take_value("--screenshots", screenshots) || !list.take_value("--replay", replay) ||
      !list.take_value("--screenshot-size", size) || !list.operands(rest)) {
    std::cerr << "orbithop-sim autoplay: " << list.error() << "\n";
    return 2;
  }
  if (!rest.empty()) {
    std::cerr << "orbithop-sim autoplay: unexpected argument " << rest.front() << "\n";
    return 2;
  }
  if (!level) {
    std::cerr << "orbithop-sim autoplay: give --level N\n";
    return 2;
  }
  orbit::LevelAutoplayOptions options;
  options.scenes_dir = scenes ? std::filesystem::path(*scenes) : default_scenes_dir();
  options.level = static_cast<int32_t>(std::min<uint64_t>(*level, 1u << 30));
  if (replay) options.replay = *replay;
  if (records && *records != "none") options.records_url = *records;
  if (data_dir) options.data_dir = *data_dir;
  if (screenshots) options.screenshots = *screenshots;
  if (size) {
    int w = 0, h = 0;
    char rest = 0;
    if (std::sscanf(size->c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < 1 || h < 1 || w > 4096 ||
        h > 4096) {
      std::cerr << "orbithop-sim autoplay: --screenshot-size wants WIDTHxHEIGHT (1 to 4096), got "
                << *size << "\n";
      return 2;
    }
    options.shot_width = w;
    options.shot_height = h;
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
