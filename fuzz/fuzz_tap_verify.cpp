// Tap files through verify, as `orbithop-sim verify --level 1 FILE` reads
// them: the fuzzer's bytes are the file, a ghost file (resealed with its
// own sum, ghost_reseal.h, when it starts as one) or a level replay script.
// Whatever they hold, reading never crashes, taps it takes are frames of a
// run, and verify refuses at once any schedule past the longest a run can
// last. Schedules that end early are replayed in the level, so the fuzzer
// stays quick: a replay to the cap is a test's job, not every input's.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ghost_reseal.h"
#include "scratch_dir.h"
#include "solver/tap_verify.h"

namespace {

constexpr int32_t kLevel = 1;
constexpr int64_t kReplayedUpTo = 120;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static orbit::fuzz::ScratchDir dir("tap_verify");
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.rfind("OHGHOST", 0) == 0) bytes = orbit::fuzz::resealed_ghost(std::move(bytes));
  const auto file =
      dir.write("taps.bin", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::string error;
  const auto taps = orbit::solver::read_tap_file(file, kLevel, error);
  if (!taps) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (taps->taps.empty()) return 0;
  const auto [first, last] = std::minmax_element(taps->taps.begin(), taps->taps.end());
  if (*first < 0) std::abort();
  if (*last >= orbit::solver::kMaxRunFrames) {
    if (orbit::solver::verify_taps(ORBIT_SCENES_DIR, kLevel, taps->taps, error)) std::abort();
    return 0;
  }
  if (*last > kReplayedUpTo) return 0;
  const auto verdict = orbit::solver::verify_taps(ORBIT_SCENES_DIR, kLevel, taps->taps, error);
  if (!verdict || verdict->frames > *last + orbit::solver::kVerifyTailFrames + 1) std::abort();
  return 0;
}
