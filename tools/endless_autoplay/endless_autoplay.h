// `orbithop-sim autoplay --endless --planets N`: the endless bot plays the
// shipped endless scene headless until it has reached N planets, then
// prints one line with the planets reached, the losses and the peak number
// of live scene objects (which stays flat however large N is, since every
// planet removes itself once passed).
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace orbit {

struct EndlessAutoplayOptions {
  std::filesystem::path scenes_dir;
  int64_t planets = 100;
  uint64_t seed = 1;
  // The UTC day whose daily course to play (records/daily_course.h); none:
  // an ordinary endless run on the runtime's seed.
  std::optional<int64_t> daily_day;
  float frame_time = 1.0f / 60.0f;
  // Frames allowed per planet before the run counts as stuck.
  uint64_t frames_per_planet = 600;
  // Records server for the endless board and the best score; none: no server.
  std::string records_url;
  // Settings file folder; none: a fresh in-memory store.
  std::optional<std::filesystem::path> data_dir;
  // Where to write pictures of the start screen, mid-run and the end.
  std::optional<std::filesystem::path> screenshots;
  // A contact sheet of the run: a frame every `sheet_every` planets, a
  // moment after the hero has reached it.
  std::optional<std::filesystem::path> contact_sheet;
  int64_t sheet_every = 4;
  // Where to write the run as a line of its inputs (the determinism test's
  // format, tools/determinism/input_run.h).
  std::optional<std::filesystem::path> inputs;
};

// Returns the exit status: 0 when the planets were reached, 1 when the bot
// got stuck, 2 when the scene could not be loaded (the reason goes to `out`).
int run_endless_autoplay(const EndlessAutoplayOptions& options, std::ostream& out);

}  // namespace orbit
