// Engine overhead on the game's typical physics load: 40 spinning kinematic
// planets with trigger fields pulling one dynamic body, stepped through the
// engine (behaviours, transform sync, queued events) and in a bare Box2D
// world running the same force loop, each body awake as Box2D creates it (the
// naive use, where every spinning kinematic planet is an island of its own,
// solved and timed by Box2D's profiling clock each step). Also: loading a
// 500-object scene file.
// The engine side uses only the engine's physics API; Box2D itself appears
// only in the baseline (support/bare_world.h), which is its job.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/physics.h"
#include "headless/headless_runtime.h"
#include "support/bare_world.h"
#include "support/ratio_reporter.h"

namespace {

using namespace orbit;

constexpr int kPlanets = 40;
constexpr float kSpacing = 7.0f;
constexpr float kFieldRadius = 3.2f;
constexpr float kSurfaceRadius = 1.0f;
constexpr float kPlanetMass = 40.0f;
constexpr float kSpin = 1.5f;  // degrees per step

Vec2 planet_position(int i) {
  return {(i % 8) * kSpacing, (i / 8) * kSpacing};
}

// The planets' pull, as a game behaviour would write it.
class BenchPlanet : public Behaviour {
 public:
  static constexpr const char* type_name = "BenchPlanet";
  static void describe(Reflector<BenchPlanet>& r) { r.field("speed", &BenchPlanet::speed); }
  void start() override { own_ = object().get<RigidBody2D>(); }
  void physics_step() override {
    const Vec2 p = transform().position().xy();
    for (const auto& b : affected_) {
      RigidBody2D* body = b.get();
      if (!body) continue;
      const Vec2 d = p - body->position();
      const float r2 = d.length_squared();
      body->add_force(d.normalized() * (own_->mass() * body->mass() / r2));
    }
    transform().rotate_z(speed);
  }
  void on_trigger_enter(const Collision& c) override {
    if (c.body) affected_.insert(Ref<RigidBody2D>(c.body));
  }
  void on_trigger_exit(const Collision& c) override {
    if (c.body) affected_.erase(Ref<RigidBody2D>(c.body));
  }
  float speed = 0;

 private:
  RigidBody2D* own_ = nullptr;
  RefSet<RigidBody2D> affected_;
};

std::filesystem::path write_scene(const std::string& name, const nlohmann::json& scene) {
  auto dir = std::filesystem::temp_directory_path() / "orbit-bench";
  std::filesystem::create_directories(dir);
  auto file = dir / (name + ".json");
  std::ofstream(file) << scene.dump();
  return file;
}

nlohmann::json planets_scene() {
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < kPlanets; ++i) {
    const Vec2 p = planet_position(i);
    objects.push_back(
        {{"name", "planet_" + std::to_string(i)},
         {"tag", "planet"},
         {"position", {p.x, p.y, 0}},
         {"components",
          {{{"type", "BenchPlanet"}, {"speed", kSpin}},
           {{"type", "RigidBody2D"}, {"body_type", "kinematic"}, {"mass", kPlanetMass}},
           {{"type", "CircleCollider2D"}, {"radius", kFieldRadius}, {"trigger", true}},
           {{"type", "CircleCollider2D"}, {"radius", kSurfaceRadius}}}}});
  }
  objects.push_back({{"name", "hero"},
                     {"position", {0, 2.2, 0}},
                     {"components",
                      {{{"type", "RigidBody2D"}, {"mass", 1}},
                       {{"type", "CircleCollider2D"}, {"radius", 0.3}}}}});
  return {{"objects", objects}};
}

void BM_EngineStep(benchmark::State& state) {
  RuntimeOptions options;
  options.register_types = [](TypeRegistry& t) { t.add<BenchPlanet>(); };
  HeadlessRuntime runtime(std::move(options),
                          SceneCatalog::of({{"Bench", write_scene("planets", planets_scene())}}));
  if (!runtime.game().load("Bench")) {
    state.SkipWithError("scene failed to load");
    return;
  }
  runtime.frame_time = kFixedStep;  // one physics step per frame
  for (auto _ : state) runtime.frame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineStep)->Name("engine_step");

void BM_BareBox2DStep(benchmark::State& state) {
  bench::BareWorld world;
  for (auto _ : state) world.step();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareBox2DStep)->Name("bare_box2d_step");

// Loading a scene of 500 objects, each with a body, a collider and a sprite.
void BM_Load500Objects(benchmark::State& state) {
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < 500; ++i)
    objects.push_back({{"name", "object_" + std::to_string(1000 + i)},
                       {"position", {i % 25 * 3.0, i / 25 * 3.0, 0}},
                       {"components",
                        {{{"type", "RigidBody2D"}, {"body_type", "kinematic"}},
                         {{"type", "CircleCollider2D"}, {"radius", 1}, {"trigger", true}},
                         {{"type", "SpriteRenderer"}, {"sprite", "planet_small_plain"}}}}});
  const auto file = write_scene("five_hundred", {{"objects", objects}});
  HeadlessRuntime runtime(RuntimeOptions{}, SceneCatalog::of({{"Load", file}}));
  for (auto _ : state) {
    if (!runtime.game().load("Load")) state.SkipWithError("scene failed to load");
  }
}
BENCHMARK(BM_Load500Objects)->Name("load_500_objects")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orbit::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.print_ratio("engine step / bare Box2D step", "engine_step", "bare_box2d_step",
                       "at most 0.6");
  if (double s = reporter.seconds("load_500_objects"); s > 0)
    std::printf("%-44s %8.2f ms\n", "load a 500-object scene file", s * 1e3);
  benchmark::Shutdown();
}
