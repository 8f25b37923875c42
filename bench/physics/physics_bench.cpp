// The engine's physics step on real levels (1, 8 and 15) against Box2D as
// it comes.
//
// The engine side plays the level's shipped replay through the whole
// headless game and times only what PhysicsWorld::step does each step
// (moving bodies to their transforms, resting still planets, Box2D's step,
// writing moved bodies back): the program is linked with that function
// wrapped (CMakeLists.txt). The same runs give the whole headless frame,
// reported beside it.
//
// The anchor is what a naive port does with Box2D 2.4: a bare world that
// holds a body for every rigid body of the level's scene, every course
// included (the fourteen unplayed ones switched off), with Box2D's
// defaults (sleeping allowed on every body), and each step moves every body
// whose transform changed with SetTransform (planets turn every step) and
// switches bodies on and off as the game does. To do the same work as the
// game, it follows a recording of the engine's run of the same replay:
// which bodies are on, where the kinematic ones stand, and where the hero
// goes (steered there by its velocity; the planets' pulls, which a port
// applies every step, keep it awake). A third world, the limit, holds only
// the bodies switched on at each step, asleep unless they move, and moves
// only what moves: the work of the moving bodies alone.
//
// Each figure is time per simulated second; each ratio pairs the runs of
// one repetition, and the spread over the repetitions is printed beside it.
// Box2D's profiling clock reads zero in every build (cmake/box2d.cmake).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/scene.h"
#include "replay_taps/replay_taps.h"
#include "solver/level_run.h"
#include "solver/level_solver.h"

// The engine's own step, reached through the linker's wrap.
extern "C++" void __real__ZN5orbit12PhysicsWorld4stepEf(orbit::PhysicsWorld*, float) __asm__(
    "__real__ZN5orbit12PhysicsWorld4stepEf");

namespace {

using namespace orbit;
using Clock = std::chrono::steady_clock;

constexpr int64_t kWinFrames = 600;
constexpr int32_t kLevels[] = {0, 7, 14};
constexpr int kEngineRuns = 30;

// --- the recording of an engine run

struct Circle {
  b2Vec2 offset;
  float radius;
  bool trigger;
};
struct BodyMade {
  size_t id;
  b2BodyType type;
  float mass;
  bool fixed_rotation;
  b2Vec2 position;
  float angle;
  bool enabled;
  std::vector<Circle> circles;
};
struct Pose {
  size_t id;
  b2Vec2 position;
  float angle;
  bool turn_only;  // only the angle changed, and the body is all circles round its origin
};
struct StepRecord {
  std::vector<BodyMade> made;
  std::vector<size_t> gone;
  std::vector<std::pair<size_t, bool>> switched;
  std::vector<Pose> posed;
  std::vector<std::pair<size_t, b2Vec2>> steered;  // dynamic bodies: where the step takes them
};

struct Tracked {
  size_t id;
  bool enabled;
  b2Vec2 position;
  float angle;
  bool round;  // every shape a circle round the origin
  bool seen;
};

class Recorder {
 public:
  void before_step(Scene& scene) {
    StepRecord rec;
    for (auto& [body, t] : tracked_) t.seen = false;
    for (const auto& root : scene.roots()) walk(*root, rec);
    for (auto it = tracked_.begin(); it != tracked_.end();) {
      if (it->second.seen) {
        ++it;
        continue;
      }
      rec.gone.push_back(it->second.id);
      it = tracked_.erase(it);
    }
    steps_.push_back(std::move(rec));
  }
  void after_step() {
    for (auto& [body, t] : tracked_)
      if (body->body_type() == BodyType::Dynamic && body->simulated()) {
        const Vec2 p = body->position();
        steps_.back().steered.push_back({t.id, {p.x, p.y}});
        t.position = {p.x, p.y};
      }
  }
  std::vector<StepRecord> take() { return std::move(steps_); }

 private:
  void walk(SceneObject& o, StepRecord& rec) {
    if (o.removed()) return;
    if (auto* body = o.get<RigidBody2D>()) track(*body, rec);
    for (size_t i = 0; i < o.child_count(); ++i) walk(o.child(i), rec);
  }
  static void shapes_of(SceneObject& o, const Transform& base, bool top, std::vector<Circle>& out) {
    if (!top && o.get<RigidBody2D>()) return;
    const Vec3 s = o.transform().lossy_scale();
    const Vec3 at = o.transform().position() - base.position();
    for (const auto& c : o.components())
      if (auto* circle = dynamic_cast<CircleCollider2D*>(c.get()))
        out.push_back({top ? b2Vec2(0, 0) : b2Vec2(at.x, at.y),
                       circle->radius * std::max(std::fabs(s.x), std::fabs(s.y)),
                       circle->is_trigger()});
    for (size_t i = 0; i < o.child_count(); ++i) shapes_of(o.child(i), base, false, out);
  }
  void track(RigidBody2D& body, StepRecord& rec) {
    const Transform& t = body.transform();
    const b2Vec2 p(t.position().x, t.position().y);
    const float angle = t.angle_z();
    const bool enabled = body.simulated();
    auto it = tracked_.find(&body);
    if (it == tracked_.end()) {
      BodyMade made{next_id_++,
                    body.body_type() == BodyType::Dynamic     ? b2_dynamicBody
                    : body.body_type() == BodyType::Kinematic ? b2_kinematicBody
                                                              : b2_staticBody,
                    body.mass(),
                    body.body_type() == BodyType::Dynamic && body.mass_properties().inertia == 0,
                    p,
                    angle,
                    enabled,
                    {}};
      shapes_of(body.object(), t, true, made.circles);
      bool round = body.body_type() != BodyType::Dynamic;
      for (const Circle& c : made.circles) round = round && c.offset.x == 0 && c.offset.y == 0;
      tracked_[&body] = {made.id, enabled, p, angle, round, true};
      rec.made.push_back(std::move(made));
      return;
    }
    Tracked& k = it->second;
    k.seen = true;
    if (enabled != k.enabled) rec.switched.push_back({k.id, enabled});
    k.enabled = enabled;
    // A dynamic body moves by itself: it is posed only where the game put it.
    const bool dynamic = body.body_type() == BodyType::Dynamic;
    if (p.x != k.position.x || p.y != k.position.y || (!dynamic && angle != k.angle))
      rec.posed.push_back({k.id, p, angle, k.round && p.x == k.position.x && p.y == k.position.y});
    k.position = p;
    k.angle = angle;
  }
  std::map<RigidBody2D*, Tracked> tracked_;
  size_t next_id_ = 0;
  std::vector<StepRecord> steps_;
};

// What the wrapped step does besides stepping: time it, or record around it.
struct StepProbe {
  Recorder* recorder = nullptr;
  Clock::duration spent{};
  int64_t steps = 0;
};
StepProbe probe;

}  // namespace

extern "C++" void __wrap__ZN5orbit12PhysicsWorld4stepEf(
    orbit::PhysicsWorld* world, float dt) __asm__("__wrap__ZN5orbit12PhysicsWorld4stepEf");
void __wrap__ZN5orbit12PhysicsWorld4stepEf(orbit::PhysicsWorld* world, float dt) {
  if (probe.recorder) {
    probe.recorder->before_step(world->scene());
    __real__ZN5orbit12PhysicsWorld4stepEf(world, dt);
    probe.recorder->after_step();
    return;
  }
  const Clock::time_point start = Clock::now();
  __real__ZN5orbit12PhysicsWorld4stepEf(world, dt);
  probe.spent += Clock::now() - start;
  ++probe.steps;
}

namespace {

std::vector<int64_t> replay_taps(int32_t level) {
  std::string error;
  return level_replay_taps(solver::replay_path(ORBIT_SCENES_DIR, level), error)
      .value_or(std::vector<int64_t>{});
}

// Plays the replay on a run just started; false when it no longer wins.
bool play(solver::LevelRun& run, const std::vector<int64_t>& taps, int64_t& frames) {
  size_t next = 0;
  while (run.playing() && run.frames() < taps.back() + kWinFrames) {
    const bool tap = next < taps.size() && taps[next] == run.frames();
    next += tap;
    run.frame(tap);
  }
  frames = run.frames();
  return run.won();
}

const std::vector<StepRecord>& recording(int32_t level) {
  static std::map<int32_t, std::vector<StepRecord>> made;
  auto it = made.find(level);
  if (it != made.end()) return it->second;
  Recorder recorder;
  probe.recorder = &recorder;
  int64_t frames = 0;
  solver::LevelRun run({ORBIT_SCENES_DIR, level, solver::kReplaySeed});
  play(run, replay_taps(level), frames);
  probe.recorder = nullptr;
  return made[level] = recorder.take();
}

// A bare Box2D world following a recording. As the anchor it holds every
// body from the start, with Box2D's defaults; as the limit only the bodies
// switched on, asleep unless they move.
class RecordedWorld {
 public:
  RecordedWorld(const std::vector<StepRecord>& steps, bool limit)
      : steps_(steps), limit_(limit), world_(b2Vec2(0, 0)) {}

  // Runs every recorded step; returns the time the steps took, without the
  // making, unmaking and switching of bodies (the engine does those when
  // objects come, go and are switched, outside its step).
  Clock::duration run() {
    Clock::duration spent{};
    for (const StepRecord& rec : steps_) {
      for (const BodyMade& m : rec.made) make(m);
      for (size_t id : rec.gone) unmake(id);
      for (const Pose& p : rec.posed) {
        made_[p.id].position = p.position;
        made_[p.id].angle = p.angle;
      }
      for (const auto& [id, on] : rec.switched) {
        made_[id].enabled = on;
        if (!limit_) {
          if (b2Body* b = body(id)) b->SetEnabled(on);
        } else if (on) {
          make(made_[id]);
        } else {
          unmake(id);
        }
      }
      const Clock::time_point start = Clock::now();
      for (const Pose& p : rec.posed) {
        b2Body* b = body(p.id);
        if (!b || (limit_ && p.turn_only)) continue;
        b->SetTransform(p.position, p.angle);
      }
      for (const auto& [id, to] : rec.steered) {
        b2Body* b = body(id);
        if (!b) continue;
        b->SetLinearVelocity((1 / kFixedStep) * (to - b->GetPosition()));
        b->SetAwake(true);
      }
      world_.Step(kFixedStep, 8, 3);
      spent += Clock::now() - start;
    }
    return spent;
  }

 private:
  b2Body* body(size_t id) const { return id < bodies_.size() ? bodies_[id] : nullptr; }
  void make(const BodyMade& m) {
    if (made_.size() <= m.id) made_.resize(m.id + 1);
    if (bodies_.size() <= m.id) bodies_.resize(m.id + 1, nullptr);
    if (&made_[m.id] != &m) made_[m.id] = m;
    if (bodies_[m.id] || (limit_ && !m.enabled)) return;
    b2BodyDef def;
    def.type = m.type;
    def.position = m.position;
    def.angle = m.angle;
    def.enabled = m.enabled;
    def.fixedRotation = m.fixed_rotation;
    def.awake = !limit_ || m.type == b2_dynamicBody;
    b2Body* b = world_.CreateBody(&def);
    for (const Circle& c : m.circles) {
      b2CircleShape shape;
      shape.m_p = c.offset;
      shape.m_radius = c.radius;
      b2FixtureDef fd;
      fd.shape = &shape;
      fd.isSensor = c.trigger;
      fd.density = c.trigger ? 0 : 1;
      fd.friction = 0.2f;
      b->CreateFixture(&fd);
    }
    if (m.type == b2_dynamicBody) {
      b2MassData md;
      b->GetMassData(&md);
      md.mass = m.mass;
      b->SetMassData(&md);
    }
    bodies_[m.id] = b;
  }
  void unmake(size_t id) {
    if (b2Body* b = body(id)) world_.DestroyBody(b);
    if (id < bodies_.size()) bodies_[id] = nullptr;
  }
  const std::vector<StepRecord>& steps_;
  bool limit_;
  b2World world_;
  std::vector<BodyMade> made_;
  std::vector<b2Body*> bodies_;
};

double simulated_seconds(const std::vector<StepRecord>& steps) {
  return static_cast<double>(steps.size()) * kFixedStep;
}

void BM_Box2D(benchmark::State& state, int32_t level, bool limit) {
  const std::vector<StepRecord>& steps = recording(level);
  if (steps.empty()) {
    state.SkipWithError("the level's replay gave no steps");
    return;
  }
  for (auto _ : state) {
    RecordedWorld world(steps, limit);
    state.SetIterationTime(std::chrono::duration<double>(world.run()).count());
  }
  state.counters["sim_s"] = simulated_seconds(steps);
}

// The physics step as the benchmark's time, the whole frame as a counter.
void BM_Engine(benchmark::State& state, int32_t level) {
  const std::vector<int64_t> taps = replay_taps(level);
  if (taps.empty()) {
    state.SkipWithError("the level has no replay");
    return;
  }
  int64_t frames = 0;
  double whole_seconds = 0;
  for (auto _ : state) {
    // The scene's loading is not part of a frame.
    solver::LevelRun run({ORBIT_SCENES_DIR, level, solver::kReplaySeed});
    probe.spent = {};
    probe.steps = 0;
    const Clock::time_point start = Clock::now();
    const bool won = play(run, taps, frames);
    whole_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (!won || probe.steps == 0) {
      state.SkipWithError("the replay no longer wins, or its steps were not timed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(probe.spent).count());
  }
  state.counters["sim_s"] = static_cast<double>(probe.steps) * kFixedStep;
  state.counters["frame_s"] = benchmark::Counter(whole_seconds, benchmark::Counter::kAvgIterations);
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
      if (const auto frame = r.counters.find("frame_s"); frame != r.counters.end())
        per_sim_second_["frame:" + r.run_name.function_name].push_back(frame->second.value /
                                                                       sim->second.value);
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

struct Spread {
  double median = 0, low = 0, high = 0;
};
Spread spread(const std::vector<double>& v) {
  if (v.empty()) return {};
  return {median(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}
Spread ratio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) r.push_back(a[i] / b[i]);
  return spread(r);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const int32_t level : kLevels) {
    const std::string n = "/level_" + std::to_string(level + 1);
    benchmark::RegisterBenchmark(("anchor_box2d" + n).c_str(), BM_Box2D, level, false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    // A run's step takes a few milliseconds of a run's tens (the scene's
    // load, the game's frames): a fixed count keeps the bench short.
    benchmark::RegisterBenchmark(("engine_step" + n).c_str(), BM_Engine, level)
        ->UseManualTime()
        ->Iterations(kEngineRuns)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("limit_box2d" + n).c_str(), BM_Box2D, level, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  SpreadReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\nper simulated second, Box2D's clock free everywhere; median of the repetitions "
      "[min-max];\nratios pair the runs of one repetition\n");
  for (const int32_t level : kLevels) {
    const std::string n = "/level_" + std::to_string(level + 1);
    const std::vector<double>& engine = reporter.runs("engine_step" + n);
    const std::vector<double>& anchor = reporter.runs("anchor_box2d" + n);
    const std::vector<double>& limit = reporter.runs("limit_box2d" + n);
    const std::vector<double>& frame = reporter.runs("frame:engine_step" + n);
    if (engine.empty() || anchor.empty()) continue;
    const Spread r = ratio(engine, anchor);
    const Spread l = ratio(engine, limit);
    std::printf(
        "level %-3d step %.1f us, anchor %.1f us: %.3f [%.3f-%.3f] (target: at most 0.6); "
        "limit %.1f us: step/limit %.2f [%.2f-%.2f]; whole headless frame %.1f us [%.1f-%.1f]\n",
        level + 1, median(engine) * 1e6, median(anchor) * 1e6, r.median, r.low, r.high,
        median(limit) * 1e6, l.median, l.low, l.high, spread(frame).median * 1e6,
        spread(frame).low * 1e6, spread(frame).high * 1e6);
  }
  benchmark::Shutdown();
  return 0;
}
