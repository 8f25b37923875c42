// A replayer that keeps each level's world as the load left it, and starts
// every later run of that level by copying it back, plays each run to the
// same bits as a scene built for that run alone: every frame's state hash,
// the outcome, the refusal and the ghost. The runs come one after another
// through one replayer, as a records server's worker sees them: a best set
// on the third start, a NEXT chain, a refused run, other levels, an endless
// run, then the first level again, by its own seed and by another.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "levels/played_runs.h"
#include "proof/run_replay.h"
#include "records/run_field.h"
#include "replay_taps/replay_taps.h"
#include "solver/level_run.h"
#include "solver/level_solver.h"
#include "solver/tap_verify.h"
#include "storage/stored_keys.h"
#include "support/game_types.h"

namespace orbit {
namespace {

using played::Session;
using records::Run;
using records::RunEvent;
constexpr int kSecond = played::kSecond;

// Everything a replay shows of a run, frame by frame and at its end.
struct Trace {
  std::vector<uint64_t> hashes;
  std::optional<proof::Replayed> out;
  std::string why;
};

Trace trace(proof::RunReplayer& r, const Run& run) {
  Trace t;
  if (!r.begin(run, t.why, proof::Track::ghost)) return t;
  bool over = false;
  while (!over) {
    over = r.step(1);
    const auto hash = r.state_hash();
    EXPECT_TRUE(hash);
    if (hash) t.hashes.push_back(*hash);
  }
  t.out = r.finish(t.why);
  return t;
}

void expect_same(const Trace& warm, const Trace& built, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_FALSE(warm.hashes.empty());
  ASSERT_EQ(warm.hashes.size(), built.hashes.size());
  for (size_t i = 0; i < warm.hashes.size(); ++i)
    ASSERT_EQ(warm.hashes[i], built.hashes[i]) << "frame " << i + 1;
  EXPECT_EQ(warm.why, built.why);
  ASSERT_EQ(warm.out.has_value(), built.out.has_value());
  if (!warm.out) return;
  EXPECT_EQ(warm.out->level, built.out->level);
  EXPECT_EQ(warm.out->time, built.out->time);
  EXPECT_EQ(warm.out->score, built.out->score);
  EXPECT_EQ(warm.out->frames, built.out->frames);
  EXPECT_EQ(warm.out->ghost, built.out->ghost);
}

std::unique_ptr<proof::RunReplayer> replayer(proof::Start start,
                                             size_t world_bytes = proof::RunReplayer::kWorldBytes) {
  std::string error;
  auto r = proof::RunReplayer::create(ORBIT_SCENES_DIR, testing_support::game_types(), error, start,
                                      world_bytes);
  EXPECT_TRUE(r) << error;
  return r;
}

Run parsed(const std::string& text) {
  std::string why;
  auto run = records::parse_run(text, why);
  EXPECT_TRUE(run) << why << ": " << text;
  return run ? *run : Run{};
}

// The level's shipped replay played in the game, and the run it stored.
Run shipped(int32_t level) {
  std::string error;
  auto taps = level_replay_taps(solver::replay_path(ORBIT_SCENES_DIR, level), error);
  EXPECT_TRUE(taps) << error;
  if (!taps) return {};
  solver::LevelRun run({ORBIT_SCENES_DIR, level, solver::kReplaySeed});
  if (run.ok()) solver::play_taps(run, *taps);
  EXPECT_TRUE(run.won()) << "level " << level;
  return parsed(run.runtime().settings().get_string(keys::level_record_run(level)));
}

TEST(WarmReplay, EveryRunPlaysAsInASceneBuiltForIt) {
  std::vector<std::pair<std::string, records::Run>> runs;

  std::vector<RunEvent> events;
  ASSERT_TRUE(played::lose_then_win(0, 2, events));
  {
    Session s(0);
    s.play(events, events.back().frame);
    ASSERT_TRUE(s.run_until([&] { return s.won(); }, 3 * kSecond));
    runs.push_back({"level 1 won on its third start", parsed(s.stored_run(0))});
  }
  {
    std::vector<RunEvent> chain;
    ASSERT_TRUE(played::win_from(3, chain));
    Session first(3);
    first.play(chain, chain.back().frame);
    ASSERT_TRUE(first.run_until(
        [&] { return first.scene().find_path("UI/next_btn")->active_in_scene(); }, 5 * kSecond));
    chain.push_back({RunEvent::Kind::next, static_cast<int32_t>(first.frame() + 1)});
    ASSERT_TRUE(played::win_from(3, chain));
    Session s(3);
    s.play(chain, chain.back().frame);
    ASSERT_TRUE(s.run_until([&] { return s.level() == 4 && s.won(); }, 3 * kSecond));
    runs.push_back({"level 5 reached by NEXT from level 4", parsed(s.stored_run(4))});
  }
  records::Run refused = runs[0].second;
  refused.end += 1;
  runs.push_back({"level 1 played one frame past its win", refused});
  runs.push_back({"level 8's shipped replay", shipped(7)});
  runs.push_back({"level 15's shipped replay", shipped(14)});
  {
    std::string error;
    auto taps = level_replay_taps(solver::replay_path(ORBIT_SCENES_DIR, 0), error);
    ASSERT_TRUE(taps) << error;
    // An endless run: a start press and a few taps (it plays in a scene of
    // its own seed, between the level runs).
    records::Run endless;
    endless.mode = records::RunMode::endless;
    endless.seed = 99;
    endless.end = 20 * kSecond;
    endless.events = {{RunEvent::Kind::start, 2}};
    for (int32_t f = 3 * kSecond; f < endless.end; f += 2 * kSecond)
      endless.events.push_back({RunEvent::Kind::tap, f});
    std::string why;
    const auto hash = replayer(proof::Start::build)->content_hash(records::RunMode::endless, why);
    ASSERT_TRUE(hash) << why;
    endless.content = *hash;
    runs.push_back({"an endless run", endless});
  }
  runs.push_back({"level 1 again", runs[0].second});
  records::Run reseeded = runs[0].second;
  reseeded.seed ^= 0x5555;
  runs.push_back({"level 1 again, another seed", reseeded});
  runs.push_back({"level 8 again", runs[3].second});

  auto warm = replayer(proof::Start::restore);
  size_t kept = 0;
  for (const auto& [what, run] : runs) {
    const Trace built = trace(*replayer(proof::Start::build), run);
    expect_same(trace(*warm, run), built, what);
    if (what.find("again") == std::string::npos) kept = warm->kept_bytes();
  }
  // The runs of levels played before were started from their kept worlds:
  // no copy was added for them.
  EXPECT_GT(warm->world_bytes(), 0u);
  EXPECT_GT(kept, 0u);
  EXPECT_EQ(warm->kept_bytes(), kept);
}

// A world too big for its arena: the first load spills to the heap, that
// run plays on, and the replayer builds every later run's scene, with the
// same outcome each time.
TEST(WarmReplay, AWorldThatOutgrowsItsArenaIsGivenUpAndRunsStillProve) {
  const records::Run first = shipped(0), other = shipped(7);
  auto built = replayer(proof::Start::build);
  for (size_t bytes : {size_t(256) << 10, size_t(1) << 20}) {
    SCOPED_TRACE(bytes);
    auto small = replayer(proof::Start::restore, bytes);
    for (const records::Run* run : {&first, &other, &first, &other}) {
      std::string why, built_why;
      const auto out = small->replay(*run, why);
      const auto expected = built->replay(*run, built_why);
      ASSERT_TRUE(out) << why;
      ASSERT_TRUE(expected) << built_why;
      EXPECT_EQ(out->time, expected->time);
      EXPECT_EQ(out->level, expected->level);
    }
    EXPECT_EQ(small->kept_bytes(), 0u) << "no copy of a world that is not all in its arena";
  }
}

}  // namespace
}  // namespace orbit
