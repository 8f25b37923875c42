// `orbithop-sim verify --level N FILE`: the time a tap file wins the level
// with in the headless game (solver/tap_verify.h), or that it does not win.
#include <cstdio>
#include <iostream>

#include "cli/command_line.h"
#include "content/level_table.h"
#include "sim/sim_command.h"
#include "solver/tap_verify.h"

namespace orbit::sim {

namespace {

// Settles the arguments before opening the tap file, so a usage mistake is reported without
// running a level. The exit status keeps a schedule that does not win (1) apart from input that
// could not be judged (2).
int verify(const std::vector<std::string>& args) {
  cli::CommandLine line(program_name(verify_command), verify_command.usage, verify_command.summary);
  std::optional<std::string> level_text, scenes, hash_every_text;
  std::vector<std::string> files;
  line.value("--level", "N", "the level index the taps play, 0 to 14", level_text);
  line.value("--scenes", "DIR", kScenesHelp, scenes);
  line.value("--hash-every", "N", kHashEveryHelp, hash_every_text);
  line.operands("FILE", files);
  line.footer(
      "FILE is a ghost file of the level (ghost_level_NN.bin in the data folder) or a level\n"
      "replay script. Exit status 0: won; 1: not won; 2: the file or level cannot be used.");
  if (const auto status = line.parse(args)) return *status;
  std::optional<uint64_t> level;
  // No upper limit is set here, so 99 passes as a number and is turned down below with the message
  // that names the last level.
  if (level_text && !(level = cli::read_count(*level_text, 0, UINT64_MAX)))
    return line.fail("--level takes a whole number from 0, got '" + *level_text + "'");
  if (!level) return line.fail("give --level N");
  // Compared at 64 bits, before the narrowing to int32_t, where a huge number could wrap round to
  // a valid index.
  if (*level > static_cast<uint64_t>(level_table::kLastLevel))
    return line.fail("no level " + std::to_string(*level) + " (0 to " +
                     std::to_string(level_table::kLastLevel) + ")");
  if (files.size() != 1) return line.fail("give one FILE of taps");
  int64_t hash_every = 0;
  // Zero stands for no hashes wanted, and a zero from read_hash_every means the text was refused.
  if (hash_every_text && !(hash_every = read_hash_every(*hash_every_text)))
    return line.fail("--hash-every takes a whole number from 1, got '" + *hash_every_text + "'");
  const auto index = static_cast<int32_t>(*level);

  std::string error;
  const auto file = solver::read_tap_file(files.front(), index, error);
  std::optional<solver::Verdict> verdict;
  if (file)
    verdict = solver::verify_taps(scenes_dir(scenes), index, file->taps, error,
                                  hash_every > 0 ? &std::cout : nullptr, hash_every);
  // An unreadable file leaves the verdict empty too, so this test covers both failures; past it,
  // file is known to hold a value.
  if (!verdict) {
    std::cerr << line.program() << ": " << error << "\n";
    return 2;
  }
  if (!file->fresh_start)
    std::cerr << line.program()
              << ": note: the run followed another in its scene (NEXT or RETRY); it is replayed "
                 "from a fresh start\n";
  std::cout << "verify: level " << index + 1 << " (index " << index << "), " << file->taps.size()
            << " taps: ";
  if (!verdict->won) {
    std::cout << "not won (" << verdict->ending << ")\n";
    return 1;
  }
  char took[64];
  // Frames count from 0, so after 1201 frames the last one run was frame 1200. Nine significant
  // digits tell any two float times apart, which two decimals cannot.
  std::snprintf(took, sizeof took, "won in %.2f s (%.9g, frame %lld)",
                static_cast<double>(verdict->time), static_cast<double>(verdict->time),
                static_cast<long long>(verdict->frames - 1));
  std::cout << took << "\n";
  return 0;
}

}  // namespace

// The help in verify takes its usage and summary from here, so a new option has to be added in
// both places.
const SimCommand verify_command{"verify", "--level N [--scenes DIR] [--hash-every N] FILE",
                                "replay a tap file headless and print the time it wins with",
                                verify};

}  // namespace orbit::sim
