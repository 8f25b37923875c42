// The engine's step on real levels (1, 8 and 15) against Box2D as it comes.
//
// The anchor is a bare Box2D program: it reads the level's scene file, makes
// a body for every object with a rigid body (its type, its world position,
// its colliders: triggers as sensors, solid circles at density 1), puts the
// hero beside the first planet, and steps the world at the engine's step
// with Box2D's own defaults (sleeping on). Each step it does what the
// game's behaviours do to those bodies: every planet turns by its speed and
// pulls each body inside its field. The engine side plays the level's
// shipped replay through the whole headless game (behaviours, physics,
// events). Both are reported per simulated second; Box2D's profiling clock
// is free on both sides (free_box2d_timer.cpp). Each ratio pairs the runs of
// one repetition, and the spread over the repetitions is printed beside it.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "replay_taps/replay_taps.h"
#include "solver/level_run.h"
#include "solver/level_solver.h"

namespace {

using namespace orbit;

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int64_t kWinFrames = 600;
constexpr int32_t kLevels[] = {0, 7, 14};

// What the scene file gives one body.
struct BodySpec {
  b2BodyType type = b2_dynamicBody;
  b2Vec2 position{0, 0};
  float mass = 1;
  float spin = 0;  // degrees per step (planets)
  struct Circle {
    float radius;
    bool trigger;
  };
  std::vector<Circle> circles;
};

b2Vec2 position_of(const nlohmann::json& o) {
  const auto it = o.find("position");
  if (it == o.end() || !it->is_array() || it->size() < 2) return {0, 0};
  return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

void collect(const nlohmann::json& o, b2Vec2 parent, std::vector<BodySpec>& out) {
  const b2Vec2 at = parent + position_of(o);
  BodySpec spec;
  bool body = false;
  for (const nlohmann::json& c : o.value("components", nlohmann::json::array())) {
    const std::string type = c.value("type", "");
    if (type == "RigidBody2D") {
      body = true;
      const std::string kind = c.value("body_type", "dynamic");
      spec.type = kind == "kinematic" ? b2_kinematicBody
                  : kind == "static"  ? b2_staticBody
                                      : b2_dynamicBody;
      spec.mass = c.value("mass", 1.0f);
    } else if (type == "CircleCollider2D") {
      spec.circles.push_back({c.value("radius", 0.5f), c.value("trigger", false)});
    } else if (type == "planet_script") {
      spec.spin = c.value("speed", 0.0f);
    }
  }
  if (body) {
    spec.position = at;
    out.push_back(spec);
  }
  for (const nlohmann::json& child : o.value("children", nlohmann::json::array()))
    collect(child, at, out);
}

std::vector<BodySpec> level_bodies(int32_t level) {
  char name[64];
  std::snprintf(name, sizeof name, "%s/level/level_%02d.json", ORBIT_SCENES_DIR, level);
  std::ifstream in(name);
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  std::vector<BodySpec> bodies;
  if (scene.is_discarded()) return bodies;
  for (const nlohmann::json& o : scene.value("objects", nlohmann::json::array()))
    collect(o, {0, 0}, bodies);
  return bodies;
}

// The bare Box2D world of a level, as its scene file and the game's pull
// and spin make it.
class AnchorWorld : public b2ContactListener {
 public:
  explicit AnchorWorld(const std::vector<BodySpec>& specs) : world_(b2Vec2(0, 0)) {
    world_.SetContactListener(this);
    for (const BodySpec& s : specs) {
      b2BodyDef def;
      def.type = s.type;
      def.position = s.position;
      Planet p;
      p.body = world_.CreateBody(&def);
      p.mass = s.mass;
      p.spin = s.spin / 57.29578f;
      for (const BodySpec::Circle& c : s.circles) {
        b2CircleShape shape;
        shape.m_radius = c.radius;
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.isSensor = c.trigger;
        fd.density = c.trigger ? 0 : 1;
        fd.userData.pointer = c.trigger ? planets_.size() + 1 : 0;
        p.body->CreateFixture(&fd);
      }
      planets_.push_back(p);
    }
    // The hero (world.json): dynamic, 1.5, turning fixed, radius 0.45, let
    // go beside the first planet as a run starts.
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.fixedRotation = true;
    const b2Vec2 first = specs.empty() ? b2Vec2(0, 0) : specs.front().position;
    def.position = first + b2Vec2(0, 2.2f);
    hero_ = world_.CreateBody(&def);
    b2CircleShape shape;
    shape.m_radius = 0.45f;
    hero_->CreateFixture(&shape, 1);
    b2MassData md;
    hero_->GetMassData(&md);
    md.mass = 1.5f;
    hero_->SetMassData(&md);
  }
  void step() {
    for (Planet& p : planets_) {
      const b2Vec2 c = p.body->GetPosition();
      for (b2Body* b : p.affected) {
        b2Vec2 d = c - b->GetPosition();
        const float r2 = std::max(d.LengthSquared(), 1e-6f);
        d.Normalize();
        b->ApplyForceToCenter((p.mass * b->GetMass() / r2) * d, true);
      }
      if (p.spin != 0) {
        p.angle += p.spin;
        p.body->SetTransform(c, p.angle);
      }
    }
    world_.Step(kFixedStep, 8, 3);
  }
  void BeginContact(b2Contact* c) override { track(c, true); }
  void EndContact(b2Contact* c) override { track(c, false); }

 private:
  struct Planet {
    b2Body* body;
    float mass = 0, spin = 0, angle = 0;
    std::vector<b2Body*> affected;
  };
  void track(b2Contact* c, bool begin) {
    for (int side = 0; side < 2; ++side) {
      b2Fixture* field = side ? c->GetFixtureB() : c->GetFixtureA();
      b2Fixture* other = side ? c->GetFixtureA() : c->GetFixtureB();
      if (!field->IsSensor() || field->GetUserData().pointer == 0 || other->IsSensor()) continue;
      auto& list = planets_[field->GetUserData().pointer - 1].affected;
      const auto it = std::find(list.begin(), list.end(), other->GetBody());
      if (begin && it == list.end()) list.push_back(other->GetBody());
      if (!begin && it != list.end()) list.erase(it);
    }
  }
  b2World world_;
  std::vector<Planet> planets_;
  b2Body* hero_;
};

void BM_Anchor(benchmark::State& state, int32_t level) {
  const std::vector<BodySpec> specs = level_bodies(level);
  if (specs.empty()) {
    state.SkipWithError("the level's scene file gives no bodies");
    return;
  }
  // A minute of simulated time a round: the planets fall asleep as Box2D
  // puts them to sleep, as they would in a long run.
  constexpr int kSteps = static_cast<int>(60 / kFixedStep);
  for (auto _ : state) {
    state.PauseTiming();
    AnchorWorld world(specs);
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) world.step();
  }
  state.counters["sim_s"] = 60;
  state.SetLabel("per simulated second: time / sim_s");
}

void BM_Engine(benchmark::State& state, int32_t level) {
  std::string error;
  const std::vector<int64_t> taps =
      level_replay_taps(solver::replay_path(ORBIT_SCENES_DIR, level), error)
          .value_or(std::vector<int64_t>{});
  if (taps.empty()) {
    state.SkipWithError("the level has no replay");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    solver::LevelRun run({ORBIT_SCENES_DIR, level, solver::kReplaySeed});
    state.ResumeTiming();
    size_t next = 0;
    while (run.playing() && run.frames() < taps.back() + kWinFrames) {
      const bool tap = next < taps.size() && taps[next] == run.frames();
      next += tap;
      run.frame(tap);
    }
    frames = run.frames();
    if (!run.won()) state.SkipWithError("the replay no longer wins");
  }
  state.counters["sim_s"] = static_cast<double>(frames) * kFrameTime;
  state.SetLabel("per simulated second: time / sim_s");
}

// Remembers each repetition's time per simulated second, by benchmark.
class SpreadReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const auto sim = r.counters.find("sim_s");
      if (sim == r.counters.end() || sim->second.value <= 0) continue;
      const double seconds = r.GetAdjustedRealTime() /
                             benchmark::GetTimeUnitMultiplier(r.time_unit) / sim->second.value;
      per_sim_second_[r.run_name.function_name].push_back(seconds);
    }
  }
  const std::vector<double>& runs(const std::string& name) const {
    static const std::vector<double> none;
    const auto it = per_sim_second_.find(name);
    return it == per_sim_second_.end() ? none : it->second;
  }

 private:
  std::map<std::string, std::vector<double>> per_sim_second_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const int32_t level : kLevels) {
    const std::string n = std::to_string(level + 1);
    benchmark::RegisterBenchmark(("anchor_box2d/level_" + n).c_str(), BM_Anchor, level)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("engine/level_" + n).c_str(), BM_Engine, level)
        ->Unit(benchmark::kMillisecond);
  }
  SpreadReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\nper simulated second, Box2D's clock free on both sides; ratio = engine / anchor,\n"
      "median of the repetitions' ratios [min-max]\n");
  for (const int32_t level : kLevels) {
    const std::string n = std::to_string(level + 1);
    const std::vector<double>& engine = reporter.runs("engine/level_" + n);
    const std::vector<double>& anchor = reporter.runs("anchor_box2d/level_" + n);
    const size_t count = std::min(engine.size(), anchor.size());
    if (count == 0) continue;
    std::vector<double> ratios;
    for (size_t i = 0; i < count; ++i) ratios.push_back(engine[i] / anchor[i]);
    std::printf(
        "level %-3s engine %8.1f us  anchor %8.1f us  ratio %.3f [%.3f-%.3f]  target: at most "
        "0.6\n",
        n.c_str(), median(engine) * 1e6, median(anchor) * 1e6, median(ratios),
        *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()));
  }
  benchmark::Shutdown();
  return 0;
}
