// The daily run on the shipped endless scene: its course comes from the day
// alone, the same planets for every player of the day whenever they tap and
// at every start, and another day's course is another.
#include "records/daily_course.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "endless/edless_gameplay_script.h"
#include "endless/edless_planet_script.h"
#include "engine/components/button.h"
#include "engine/scene.h"
#include "headless/headless_runtime.h"
#include "registry/game_types.h"

namespace orbit {
namespace {

constexpr int64_t kDay = 20821;  // 2027-01-03

struct Placed {
  Vec3 at;
  bool spins_left = false;
  bool operator==(const Placed&) const = default;
};

// An endless scene loaded on a seed, played by taps every few frames.
class Course {
 public:
  Course(uint64_t scene_seed, uint64_t runtime_seed = 1) {
    RuntimeOptions options;
    options.seed = runtime_seed;
    options.register_types = register_game_types;
    runtime_ = std::make_unique<HeadlessRuntime>(
        std::move(options),
        SceneCatalog::of({{"EdlessModeGameplay", std::filesystem::path(ORBIT_SCENES_DIR) /
                                                     "endless/EdlessModeGameplay.json"}}));
    loaded_ = runtime_->game().load("EdlessModeGameplay", nullptr, scene_seed);
  }
  bool loaded() const { return loaded_; }
  edless_gameplay_script& controller() {
    return *runtime_->scene().find_path("script")->get<edless_gameplay_script>();
  }

  // Waits `idle` frames on the start screen, starts a run and taps every
  // `every` frames until `count` planets were made or the run is lost.
  std::vector<Placed> run(int idle, int every, size_t count) {
    for (int i = 0; i < idle; ++i) runtime_->frame(false);
    SceneObject* start = runtime_->scene().find_path("canvas_intro/start_button");
    EXPECT_TRUE(start && start->get<Button>() && start->get<Button>()->press());
    std::vector<Placed> made;
    const SceneObject* last = nullptr;
    for (int frame = 1; frame < 2000 && made.size() < count; ++frame) {
      runtime_->frame(frame % every == 0);
      SceneObject* planet = controller().planet.get();
      if (planet && planet != last) {
        const auto* script = planet->get<edless_planet_script>();
        made.push_back({planet->transform().position(), script && script->rotate_speed < 0});
        last = planet;
      }
      if (!controller().is_play) break;
    }
    return made;
  }
  // Plays on until the run is lost.
  void lose() {
    for (int i = 0; i < 2000 && controller().is_play; ++i) runtime_->frame(false);
    EXPECT_FALSE(controller().is_play);
  }

 private:
  std::unique_ptr<HeadlessRuntime> runtime_;
  bool loaded_ = false;
};

TEST(DailyCourse, EveryPlayerOfTheDayMeetsTheSamePlanetsWheneverTheyTap) {
  Course first(records::daily_seed(kDay));
  ASSERT_TRUE(first.loaded());
  EXPECT_EQ(first.controller().daily_day(), kDay);
  const std::vector<Placed> course = first.run(10, 7, 6);
  ASSERT_EQ(course.size(), 6u) << "the taps should make six planets before the run is lost";

  // Another device (its own runtime seed), another wait, other tap times,
  // and so other draws of the scene's own generator (the hero's blinks)
  // between the planets.
  Course second(records::daily_seed(kDay), 99);
  EXPECT_EQ(second.run(95, 11, 6), course);

  Course next_day(records::daily_seed(kDay + 1));
  EXPECT_NE(next_day.run(10, 7, 6), course);
}

TEST(DailyCourse, EveryStartOfTheDayBeginsTheCourseAgain) {
  Course course(records::daily_seed(kDay));
  ASSERT_TRUE(course.loaded());
  const std::vector<Placed> first = course.run(10, 7, 5);
  ASSERT_EQ(first.size(), 5u);
  course.lose();
  EXPECT_EQ(course.run(40, 9, 5), first);
}

TEST(DailyCourse, AnOrdinaryRunIsNoDay) {
  Course ordinary(1 * 0x9E3779B97F4A7C15ull);
  ASSERT_TRUE(ordinary.loaded());
  EXPECT_EQ(ordinary.controller().daily_day(), std::nullopt);
}

}  // namespace
}  // namespace orbit
