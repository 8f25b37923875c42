// The proof pool's bounds: a full queue refuses a run at once instead of
// making it wait, and stopping finishes what was queued.
#include "run_verifier.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "rules.h"

namespace records::test {
namespace {

TEST(RunVerifier, AFullQueueRefusesAtOnceAndStopFinishesWhatWasQueued) {
  auto pool = RunVerifier::start(ORBIT_SCENES_DIR, 1, 1);
  ASSERT_TRUE(pool.ok()) << pool.error();
  // A run of another content: refused by the replayer before any frame.
  ProofRequest request;
  request.board = 0;
  request.run.end = 1;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> busy;
  std::vector<Proof> done;
  std::mutex mutex;
  auto keep = [&](Proof proof) {
    std::lock_guard lock(mutex);
    done.push_back(std::move(proof));
  };
  ASSERT_TRUE((*pool)->submit(request, [&](Proof proof) {
    busy.set_value();
    released.wait();  // holds the only worker
    keep(std::move(proof));
  }));
  busy.get_future().wait();
  EXPECT_TRUE((*pool)->submit(request, keep)) << "one may wait";
  EXPECT_FALSE((*pool)->submit(request, keep)) << "the next is refused at once";
  release.set_value();
  (*pool)->stop();
  ASSERT_EQ(done.size(), 2u);
  for (const Proof& proof : done) {
    EXPECT_FALSE(proof.proven);
    EXPECT_NE(proof.refusal.find("other level content"), std::string::npos) << proof.refusal;
  }
  EXPECT_FALSE((*pool)->submit(request, keep)) << "a stopped pool takes nothing";
}

TEST(RunVerifier, ScenesThatCannotBeBuiltStopTheStartWithOneLine) {
  auto pool = RunVerifier::start("/nonexistent-scenes", 1, 1);
  ASSERT_FALSE(pool.ok());
  EXPECT_NE(pool.error().find("--scenes /nonexistent-scenes"), std::string::npos) << pool.error();
}

TEST(RunVerifier, TheRecordIsJudgedByTheReplaysRoundedTime) {
  const struct {
    int board;
    std::int64_t claimed;
    std::optional<std::int64_t> level;
    float time;
    int score;
    bool proven;
    std::int64_t kept;
  } cases[] = {
      {0, 37, 0, 3.6599972f, 0, true, 37},  // rounded as the game rounds it
      {0, 36, 0, 3.6599972f, 0, false, 0},
      {3, 71, 3, 7.06f, 0, true, 71},
      {3, 71, 2, 7.06f, 0, false, 0},  // another level's win
      {kEndlessBoard, 12, std::nullopt, 0, 12, true, 12},
      {kEndlessBoard, 13, std::nullopt, 0, 12, false, 0},
  };
  for (const auto& c : cases) {
    ProofRequest r;
    r.board = c.board;
    r.claimed = c.claimed;
    const Proof proof = judge(r, c.level, c.time, c.score);
    EXPECT_EQ(proof.proven, c.proven) << c.board << " " << c.claimed << ": " << proof.refusal;
    if (c.proven) {
      EXPECT_EQ(proof.value, c.kept);
    }
  }
}

}  // namespace
}  // namespace records::test
