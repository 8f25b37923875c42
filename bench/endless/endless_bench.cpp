// How fast endless mode runs headless: the bot plays the shipped scene (the
// controller, generation, the planets' pulls, holds and self-removal, the
// hero, the camera) frame by frame, measured in simulated seconds per wall
// second. The baseline is a bare Box2D world with one dynamic body hopping
// along a course of three spinning planets with sensor fields, under the
// same inverse-square pull and the same launch, so the ratio is what the
// game and the engine add on top of the physics. The baseline includes Box2D
// directly, which is its job; the game side sees only the engine's API.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "endless_autopilot/endless_autopilot.h"
#include "headless/headless_runtime.h"
#include "registry/game_types.h"
#include "support/ratio_reporter.h"

namespace {

using namespace orbit;

constexpr float kFrameTime = 1.0f / 60.0f;

void BM_EndlessBot(benchmark::State& state) {
  RuntimeOptions options;
  options.register_types = register_game_types;
  HeadlessRuntime runtime(
      std::move(options),
      SceneCatalog::of({{"EdlessModeGameplay", std::filesystem::path(ORBIT_SCENES_DIR) /
                                                   "endless/EdlessModeGameplay.json"}}));
  if (!runtime.game().load("EdlessModeGameplay")) {
    state.SkipWithError("the endless scene failed to load");
    return;
  }
  runtime.frame_time = kFrameTime;
  EndlessAutopilot bot(runtime);
  for (auto _ : state) bot.play_frame();
  state.counters["sim_s_per_wall_s"] =
      benchmark::Counter(double(state.iterations()) * kFrameTime, benchmark::Counter::kIsRate);
  state.counters["planets"] = double(bot.tally().planets_reached);
}
BENCHMARK(BM_EndlessBot)->Name("endless_bot_frame");

// One body hopping up a course of three planets that are moved ahead as
// they are passed, in a bare world: fields tracked by the contact listener,
// the pull applied every step, a launch of 620 towards the next planet once
// the body has rested on one for a second.
class BareCourse : public b2ContactListener {
 public:
  static constexpr float kStep = 11.5f, kField = 4.9f, kSurface = 1.35f, kMass = 40, kSpin = 7.1f;

  BareCourse() : world_(b2Vec2(0, 0)) {
    world_.SetContactListener(this);
    for (int i = 0; i < 3; ++i) {
      b2BodyDef def;
      def.type = b2_kinematicBody;
      def.position.Set(0, kStep * float(i));
      def.allowSleep = false;
      b2Body* planet = world_.CreateBody(&def);
      b2CircleShape field;
      field.m_radius = kField;
      b2FixtureDef fd;
      fd.shape = &field;
      fd.isSensor = true;
      planet->CreateFixture(&fd);
      b2CircleShape surface;
      surface.m_radius = kSurface;
      planet->CreateFixture(&surface, 1);
      planets_.push_back({planet, 0, false});
    }
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0, kSurface + 0.5f);
    def.allowSleep = false;
    def.bullet = true;
    def.fixedRotation = true;
    hero_ = world_.CreateBody(&def);
    b2CircleShape shape;
    shape.m_radius = 0.45f;
    hero_->CreateFixture(&shape, 1);
    b2MassData md;
    hero_->GetMassData(&md);
    md.mass = 1;
    hero_->SetMassData(&md);
    planets_[0].pulling = true;
  }

  void step() {
    for (Planet& p : planets_) {
      const b2Vec2 c = p.body->GetPosition();
      if (p.pulling) {
        b2Vec2 d = c - hero_->GetPosition();
        const float r2 = d.LengthSquared();
        d.Normalize();
        hero_->ApplyForceToCenter((kMass * hero_->GetMass() / r2) * d, true);
      }
      p.angle += kSpin / kDegreesPerRadian;
      p.body->SetTransform(c, p.angle);
    }
    if (++rested_ == 50) launch();
    world_.Step(0.02f, 8, 3);
  }

  int hops() const { return hops_; }
  void BeginContact(b2Contact* c) override { touch(c, true); }
  void EndContact(b2Contact* c) override { touch(c, false); }

 private:
  struct Planet {
    b2Body* body;
    float angle;
    bool pulling;
  };

  void launch() {
    // From the side of the planet that faces the next one, where the
    // game's hero is when the spin has carried it round.
    const b2Vec2 from = planets_[current_].body->GetPosition();
    Planet& next = planets_[(current_ + 1) % 3];
    b2Vec2 d = next.body->GetPosition() - from;
    d.Normalize();
    hero_->SetTransform(from + (kSurface + 0.46f) * d, 0);
    hero_->SetLinearVelocity(b2Vec2(0, 0));
    hero_->ApplyForceToCenter(620 * d, true);
    planets_[current_].pulling = false;
    // The planet left behind moves to the front of the course.
    Planet& passed = planets_[(current_ + 2) % 3];
    passed.body->SetTransform(next.body->GetPosition() + b2Vec2(0, kStep), passed.angle);
    current_ = (current_ + 1) % 3;
    rested_ = -1000;
    ++hops_;
  }
  void touch(b2Contact* c, bool begin) {
    b2Fixture* a = c->GetFixtureA();
    b2Fixture* b = c->GetFixtureB();
    b2Fixture* planet_side = a->GetBody() == hero_ ? b : a;
    for (size_t i = 0; i < planets_.size(); ++i) {
      if (planets_[i].body != planet_side->GetBody()) continue;
      if (planet_side->IsSensor() && begin && int(i) != current_) planets_[i].pulling = true;
      if (!planet_side->IsSensor() && begin && int(i) == current_) rested_ = 0;
    }
  }

  b2World world_;
  std::vector<Planet> planets_;
  b2Body* hero_;
  int current_ = 0;
  int rested_ = 0;
  int hops_ = 0;
};

void BM_BareCourse(benchmark::State& state) {
  BareCourse course;
  for (auto _ : state) course.step();
  state.counters["sim_s_per_wall_s"] =
      benchmark::Counter(double(state.iterations()) * 0.02, benchmark::Counter::kIsRate);
  state.counters["planets"] = double(course.hops());
}
BENCHMARK(BM_BareCourse)->Name("bare_box2d_course_step");

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orbit::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Wall time per simulated second, so the two differently sized iterations
  // compare; the absolute rates are the sim_s_per_wall_s counters above.
  const double game = reporter.seconds("endless_bot_frame");
  const double bare = reporter.seconds("bare_box2d_course_step");
  if (game > 0 && bare > 0)
    std::printf("\n%-52s %8.3f\n", "endless bot run / bare Box2D course, per simulated s",
                (game / kFrameTime) / (bare / 0.02));
  benchmark::Shutdown();
}
