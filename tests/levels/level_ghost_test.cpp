// The ghost of the best run over the shipped level scene: runs are played
// through the real game (solver/level_run.h, the replays' own set-up) with a
// settings folder on disk, so the recorder is the scene's own level_ghost
// and its files are real files.
//
// Level index 1 is played from its replay's taps (the best) and from the
// same taps with the last leap a few frames later (slower).
#include "level/level_ghost.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/components/button.h"
#include "engine/components/text_label.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "level/gameplay_script.h"
#include "level/ghost_file.h"
#include "records/number_format.h"
#include "replay_taps/replay_taps.h"
#include "solver/level_run.h"
#include "solver/tap_verify.h"
#include "storage/ghost_settings.h"
#include "storage/stored_keys.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;
using solver::LevelRun;

constexpr int32_t kLevel = 1;

fs::path replay_file(int32_t level) {
  char name[32];
  std::snprintf(name, sizeof name, "level_%02d.scn", static_cast<int>(level));
  return fs::path(ORBIT_SCENES_DIR) / "level" / "replays" / name;
}

std::vector<int64_t> replay_taps(int32_t level) {
  std::string error;
  auto taps = level_replay_taps(replay_file(level), error);
  EXPECT_TRUE(taps) << error;
  return taps ? *taps : std::vector<int64_t>{};
}

// The replay with its last leap taken `by` frames later, still inside that
// leap's window (every earlier landing, and so every later window, stays).
std::vector<int64_t> slower(std::vector<int64_t> taps, int64_t by = 20) {
  taps.back() += by;
  return taps;
}

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Played {
  bool won = false;
  float time = 0;
  std::vector<ghost::Pose> hero;   // the hero's drawn pose, frame by frame
  std::vector<ghost::Pose> ghost;  // the ghost's, while shown
  std::vector<bool> ghost_shown;
  std::string gap;  // the finish panel's comparison
  std::vector<std::string> log;
};

ghost::Pose pose_of(const SceneObject& o) {
  const Vec3 at = o.transform().position();
  return {at.x, at.y, at.z, o.transform().rotation().z_degrees()};
}

class GhostRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("orbit-ghost-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path ghost_file() const { return ghost::file_path(dir_, kLevel); }

  // One run of the level in a fresh scene over the folder, with `before`
  // applied to the stored settings first; the files are on disk when it
  // returns.
  Played play(const std::vector<int64_t>& taps,
              const std::function<void(SettingsStore&)>& before = {}) {
    Played p;
    LevelRun run({ORBIT_SCENES_DIR, kLevel, solver::kReplaySeed}, dir_);
    EXPECT_TRUE(run.ok()) << run.error();
    if (!run.ok()) return p;
    if (before) before(run.runtime().settings());
    Scene& scene = run.runtime().scene();
    SceneObject* holder = scene.find_path("Ghost");
    EXPECT_TRUE(holder && holder->get<level_ghost>());
    if (!holder) return p;
    level_ghost& g = *holder->get<level_ghost>();
    const SceneObject& hero_look = *scene.find_path("FreeSpace/hero/look");
    const SceneObject& ghost_look = *scene.find_path("Ghost/look");
    size_t next = 0;
    while (run.playing() && run.frames() < 2000) {
      const bool tap = next < taps.size() && taps[next] == run.frames();
      next += tap;
      run.frame(tap);
      p.hero.push_back(pose_of(hero_look));
      p.ghost.push_back(pose_of(ghost_look));
      p.ghost_shown.push_back(ghost_look.active_in_scene());
    }
    p.won = run.won();
    p.time = run.level_time();
    run.frame();
    p.gap = g.best_gap_txt->text();
    g.flush_files();
    p.log = run.runtime().log().lines();
    return p;
  }

  fs::path dir_;
};

TEST_F(GhostRuns, ABestRunRecordsItsFileThatVerifiesToTheSameTime) {
  const auto taps = replay_taps(kLevel);
  const Played best = play(taps);
  ASSERT_TRUE(best.won);
  EXPECT_EQ(best.gap, "") << "no best stood before the first win";

  ghost::Run stored;
  std::string why;
  ASSERT_TRUE(ghost::decode(read_bytes(ghost_file()), kLevel, stored, why)) << why;
  EXPECT_EQ(stored.time, best.time);
  EXPECT_EQ(std::vector<int64_t>(stored.taps.begin(), stored.taps.end()), taps);
  EXPECT_EQ(stored.poses, best.hero) << "one pose per frame of the run, the win's included";

  // The file alone proves the time: replayed headless, its taps win with
  // the same float.
  std::string error;
  const auto from_file = solver::read_tap_file(ghost_file(), kLevel, error);
  ASSERT_TRUE(from_file) << error;
  EXPECT_TRUE(from_file->fresh_start);
  const auto verdict = solver::verify_taps(ORBIT_SCENES_DIR, kLevel, from_file->taps, error);
  ASSERT_TRUE(verdict) << error;
  EXPECT_TRUE(verdict->won) << verdict->ending;
  EXPECT_EQ(verdict->time, best.time);
}

// A level reached by NEXT starts from what the run before left (the hero's
// turn on its last planet), not from the fresh start a replay sets up: its
// ghost says so. The first run of a scene is a fresh start.
TEST_F(GhostRuns, ABestReachedByNextIsMarkedAsNoFreshStart) {
  LevelRun run({ORBIT_SCENES_DIR, kLevel - 1, solver::kReplaySeed}, dir_);
  ASSERT_TRUE(run.ok()) << run.error();
  const auto play_from_press = [&](const std::vector<int64_t>& taps) {
    size_t next = 0;
    for (int64_t frame = 0; run.playing() && frame < 2000; ++frame) {
      const bool tap = next < taps.size() && taps[next] == frame;
      next += tap;
      run.frame(tap);
    }
  };
  play_from_press(replay_taps(kLevel - 1));
  ASSERT_TRUE(run.won());
  // The scenario of this course that wins after NEXT: pressed 200 frames
  // after the win, the replay's taps from there.
  for (int n = 0; n < 200; ++n) run.frame();
  SceneObject* control = run.runtime().scene().find_path("UI/next_btn");
  ASSERT_TRUE(control && control->active_in_scene() && control->get<Button>()->press());
  play_from_press(replay_taps(kLevel));
  ASSERT_EQ(run.game().level_index, kLevel);
  ASSERT_FALSE(run.playing());
  ASSERT_EQ(run.game().inside_level_index, level_table::kFinalStage[kLevel]);
  run.runtime().scene().find_path("Ghost")->get<level_ghost>()->flush_files();

  std::string error;
  const auto first = solver::read_tap_file(ghost::file_path(dir_, kLevel - 1), kLevel - 1, error);
  ASSERT_TRUE(first) << error;
  EXPECT_TRUE(first->fresh_start);
  const auto after_next = solver::read_tap_file(ghost_file(), kLevel, error);
  ASSERT_TRUE(after_next) << error;
  EXPECT_FALSE(after_next->fresh_start);
  EXPECT_EQ(after_next->taps, replay_taps(kLevel));
}

TEST_F(GhostRuns, ASlowerRunLeavesTheFileAndTheGhostFlyingTheBestPath) {
  const Played best = play(replay_taps(kLevel));
  ASSERT_TRUE(best.won);
  const std::string kept = read_bytes(ghost_file());

  const Played late = play(slower(replay_taps(kLevel)));
  ASSERT_TRUE(late.won);
  ASSERT_GT(late.time, best.time);
  EXPECT_EQ(read_bytes(ghost_file()), kept);
  ASSERT_GE(late.time - best.time, 0.1f);
  EXPECT_EQ(late.gap, best_gap_text(best.time, late.time));
  EXPECT_NE(late.gap.find(" s behind your best"), std::string::npos) << late.gap;

  // Frame k of the later run draws the ghost where the best run drew the
  // hero at its frame k; past the best's win it waits at its last pose.
  ASSERT_GT(late.ghost.size(), best.hero.size());
  for (size_t k = 0; k + 1 < late.ghost.size(); ++k) {
    ASSERT_TRUE(late.ghost_shown[k]) << "frame " << k;
    const ghost::Pose& want = best.hero[std::min(k, best.hero.size() - 1)];
    const ghost::Pose& drawn = late.ghost[k];
    ASSERT_TRUE(drawn.x == want.x && drawn.y == want.y && drawn.z == want.z) << "frame " << k;
    // The angle goes through the ghost's quaternion: equal to a float's
    // rounding.
    ASSERT_NEAR(drawn.degrees, want.degrees, 1e-3) << "frame " << k;
  }
  EXPECT_FALSE(late.ghost_shown.back()) << "the ghost leaves with the run";
}

TEST_F(GhostRuns, AFasterRunReplacesTheGhostAndSaysByHowMuch) {
  const Played late = play(slower(replay_taps(kLevel)));
  ASSERT_TRUE(late.won);
  const Played best = play(replay_taps(kLevel));
  ASSERT_TRUE(best.won);
  ASSERT_GE(late.time - best.time, 0.1f);
  EXPECT_EQ(best.gap, best_gap_text(late.time, best.time));
  EXPECT_EQ(best.gap.rfind("new best by ", 0), 0u) << best.gap;
  ghost::Run stored;
  std::string why;
  ASSERT_TRUE(ghost::decode(read_bytes(ghost_file()), kLevel, stored, why)) << why;
  EXPECT_EQ(stored.time, best.time);
}

// The gap is the difference of the two times as the panel shows them.
TEST(BestGap, AddsUpWithTheShownTimesAndSaysUnderATenthInWords) {
  struct Case {
    float before, time;
    const char* says;
  } cases[] = {
      {74.94f, 32.56f, "new best by 42.3 s"},      // 74.9 and 32.6 shown; 42.38 apart
      {10.94f, 11.26f, "0.4 s behind your best"},  // 10.9 and 11.3; 0.32 apart
      {10.93f, 10.91f, "new best by under 0.1 s"},
      {10.91f, 10.94f, "under 0.1 s behind your best"},
      {5.0f, 5.0f, "equal to your best"},
      {3.05f, 2.95f, "new best by 0.1 s"},  // 3.1 and 3.0 (rounded half up)
      {120.0f, 9.96f, "new best by 110.0 s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(best_gap_text(c.before, c.time), c.says) << c.before << " then " << c.time;
}

TEST_F(GhostRuns, TheSettingHidesTheGhost) {
  ASSERT_TRUE(play(replay_taps(kLevel)).won);
  const Played hidden = play(slower(replay_taps(kLevel)),
                             [](SettingsStore& s) { storage::write_ghost_enabled(s, false); });
  EXPECT_TRUE(
      std::none_of(hidden.ghost_shown.begin(), hidden.ghost_shown.end(), [](bool b) { return b; }));
  const Played shown = play(slower(replay_taps(kLevel)),
                            [](SettingsStore& s) { storage::write_ghost_enabled(s, true); });
  EXPECT_TRUE(shown.ghost_shown.front());
}

// The file decoded without its checks, changed, and written again with a
// correct sum: a forged file, not a damaged one.
std::string reforged(const std::string& bytes, const std::function<void(ghost::Run&)>& change) {
  ghost::Run r;
  std::string why;
  EXPECT_TRUE(ghost::decode(bytes, kLevel, r, why)) << why;
  change(r);
  return ghost::encode(r);
}

struct CorruptCase {
  const char* name;
  std::function<std::string(std::string)> spoil;
  const char* why;
};

void PrintTo(const CorruptCase& c, std::ostream* os) {
  *os << c.name;
}

class CorruptGhost : public GhostRuns, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptGhost, IsIgnoredWithOneLineAndReplacedByTheNextBest) {
  const CorruptCase& c = GetParam();
  ASSERT_TRUE(play(replay_taps(kLevel)).won);
  const std::string spoilt = c.spoil(read_bytes(ghost_file()));
  std::ofstream(ghost_file(), std::ios::binary | std::ios::trunc) << spoilt;
  // The stored best goes too, so that the next win is a new best again.
  const Played p = play(replay_taps(kLevel),
                        [](SettingsStore& s) { s.set_float(keys::level_record(kLevel), 0); });
  const std::string line =
      std::string("level_ghost: ignored ") + ghost::file_name(kLevel) + ": " + c.why;
  EXPECT_EQ(std::count(p.log.begin(), p.log.end(), line), 1) << line;
  EXPECT_TRUE(std::none_of(p.ghost_shown.begin(), p.ghost_shown.end(), [](bool b) { return b; }));
  ASSERT_TRUE(p.won);
  ghost::Run stored;
  std::string why;
  EXPECT_TRUE(ghost::decode(read_bytes(ghost_file()), kLevel, stored, why)) << why;
}

ghost::Run some_run(int32_t level) {
  ghost::Run r;
  r.level = level;
  r.time = 4.5f;
  r.taps = {10, 20};
  r.poses = {{1, 2, 0, 90}, {1.5f, 2.5f, 0, 91}};
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorruptGhost,
    ::testing::Values(
        CorruptCase{"NotAGhost", [](std::string) { return std::string("{\"level\": 1}"); },
                    "not a ghost file"},
        CorruptCase{"OneByteFlipped",
                    [](std::string b) {
                      b[b.size() / 2] ^= 0x10;
                      return b;
                    },
                    "checksum mismatch"},
        CorruptCase{"Truncated", [](std::string b) { return b.substr(0, b.size() - 20); },
                    "checksum mismatch"},
        CorruptCase{"AnotherLevel", [](std::string) { return ghost::encode(some_run(2)); },
                    "a run of level index 2"},
        CorruptCase{"NewerVersion",
                    [](std::string b) {
                      b[7] = 9;
                      return b;
                    },
                    "version 9, this game reads 1"},
        // Sound sums over numbers no run has: each would reach the drawing
        // (a NaN pose crashed SDL's software renderer) or the replay (a tap
        // that late kept verify busy for hours).
        CorruptCase{"NaNPose",
                    [](std::string b) {
                      return reforged(b, [](ghost::Run& r) {
                        r.poses[0].x = std::numeric_limits<float>::quiet_NaN();
                      });
                    },
                    "pose 0 is not a place on screen"},
        CorruptCase{"InfiniteAngle",
                    [](std::string b) {
                      return reforged(b, [](ghost::Run& r) {
                        r.poses[0].degrees = std::numeric_limits<float>::infinity();
                      });
                    },
                    "pose 0 is not a place on screen"},
        CorruptCase{
            "FarAwayPose",
            [](std::string b) { return reforged(b, [](ghost::Run& r) { r.poses[0].y = -3e38f; }); },
            "pose 0 is not a place on screen"},
        CorruptCase{"InfiniteTime",
                    [](std::string b) {
                      return reforged(b, [](ghost::Run& r) {
                        r.time = std::numeric_limits<float>::infinity();
                      });
                    },
                    "its time is not above 0 and below 3600 s"},
        CorruptCase{
            "LateTap",
            [](std::string b) { return reforged(b, [](ghost::Run& r) { r.taps = {2147483647}; }); },
            "tap 0 is at frame 2147483647, outside the run's 36000 frames"}),
    [](const ::testing::TestParamInfo<CorruptCase>& i) { return i.param.name; });

// Something other than a ghost file under its name: the run starts at once
// without a ghost, the log says why in one line, and the run plays on.
TEST_F(GhostRuns, AnOddFileInTheGhostsPlaceIsPassedOverAtOnce) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string why;
  } cases[] = {
      {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       "is not a regular file"},
      {"directory", [](const fs::path& f) { fs::create_directory(f); }, "is not a regular file"},
      {"symlink loop", [](const fs::path& f) { fs::create_symlink(f, f); },
       "cannot be read (Too many levels of symbolic links)"},
      {"100 MB",
       [](const fs::path& f) {
         std::ofstream(f, std::ios::binary) << "OHGHOST";
         fs::resize_file(f, 100u << 20);
       },
       "holds more than " + std::to_string(ghost::kMaxFileBytes) + " bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(ghost_file());
    c.make(ghost_file());
    const Played p = play(replay_taps(kLevel));
    const std::string line = "level_ghost: ignored " + ghost::file_name(kLevel) + ": " + c.why;
    EXPECT_EQ(std::count(p.log.begin(), p.log.end(), line), 1) << line;
    EXPECT_TRUE(std::none_of(p.ghost_shown.begin(), p.ghost_shown.end(), [](bool b) { return b; }));
    EXPECT_TRUE(p.won);
  }
}

// The file's own sum over everything before it, to forge a consistent one.
std::string resealed(std::string bytes) {
  bytes.resize(bytes.size() - 8);
  uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((h >> (8 * i)) & 0xff));
  return bytes;
}

TEST(GhostFile, KeepsEveryFieldAndRefusesCountsThatDoNotMatchItsLength) {
  const ghost::Run run = some_run(3);
  ghost::Run back;
  std::string why;
  ASSERT_TRUE(ghost::decode(ghost::encode(run), 3, back, why)) << why;
  EXPECT_EQ(back, run);
  EXPECT_EQ(ghost::file_name(3), "ghost_level_03.bin");

  // A tap count raised (bytes 16-19) under a correct sum: the reader must
  // not read past the end.
  for (const uint8_t count : {3, 0xff}) {
    std::string forged = ghost::encode(run);
    forged[16] = static_cast<char>(count);
    forged[19] = static_cast<char>(count == 0xff ? 0x7f : 0);
    EXPECT_FALSE(ghost::decode(resealed(forged), 3, back, why));
    EXPECT_EQ(why, "its counts do not match its length");
  }
}

// Every shipped replay verifies to the time its own check stores, and a
// schedule with one tap moved wins with another time or not at all.
TEST(VerifyTaps, GivesEachReplaysBestAndNotATamperedOnes) {
  const std::regex stored_time(R"(expect-pref float level_\d+_record ~= ([0-9.]+))");
  for (int32_t level = 0; level < level_table::kLevelCount; ++level) {
    SCOPED_TRACE("level index " + std::to_string(level));
    const std::string text = read_bytes(replay_file(level));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, stored_time));
    const float documented = std::stof(m[1]);
    auto taps = replay_taps(level);
    ASSERT_FALSE(taps.empty());
    std::string error;
    const auto v = solver::verify_taps(ORBIT_SCENES_DIR, level, taps, error);
    ASSERT_TRUE(v) << error;
    ASSERT_TRUE(v->won) << v->ending;
    EXPECT_NEAR(v->time, documented, 1e-4);

    taps[taps.size() / 2] += 40;
    const auto tampered = solver::verify_taps(ORBIT_SCENES_DIR, level, taps, error);
    ASSERT_TRUE(tampered) << error;
    EXPECT_TRUE(!tampered->won || tampered->time != v->time);
  }
}

// Taps no run can reach are refused before a frame is run: a ghost file of
// one tap at the last frame an int holds (decoded, it would replay for
// hours), and a replay script that taps after two billion frames.
TEST_F(GhostRuns, TapsPastTheLongestRunAreRefusedAtOnce) {
  ghost::Run late;
  late.level = kLevel;
  late.time = 1;
  late.taps = {2147483647};
  const fs::path ghost = ghost_file();
  std::ofstream(ghost, std::ios::binary) << ghost::encode(late);
  std::string error;
  EXPECT_FALSE(solver::read_tap_file(ghost, kLevel, error));
  EXPECT_NE(error.find("tap 0 is at frame 2147483647"), std::string::npos) << error;

  const fs::path script = dir_ / "late.scn";
  std::ofstream(script) << "load LevelGameplayScene\nframes 1\nclick " << solver::kStartControl
                        << "\nframes 2000000000\ntap\nframes 1\n";
  const auto taps = solver::read_tap_file(script, kLevel, error);
  ASSERT_TRUE(taps) << error;
  for (const auto& schedule : {taps->taps, std::vector<int64_t>{solver::kMaxRunFrames}}) {
    EXPECT_FALSE(solver::verify_taps(ORBIT_SCENES_DIR, kLevel, schedule, error));
    EXPECT_NE(error.find("after the longest a run can last"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace orbit
