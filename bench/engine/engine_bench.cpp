// Engine overhead on the game's typical physics load: 40 spinning kinematic
// planets with trigger fields pulling one dynamic body, stepped through the
// engine (behaviours, transform sync, queued events) and in a bare Box2D
// world running the same force loop. Also: loading a 500-object scene file.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/headless_runtime.h"
#include "platform/physics.h"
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

// The same world with nothing but Box2D and the same force loop.
class BareWorld : public b2ContactListener {
 public:
  BareWorld() : world_(b2Vec2(0, 0)) {
    world_.SetContactListener(this);
    for (int i = 0; i < kPlanets; ++i) {
      b2BodyDef def;
      def.type = b2_kinematicBody;
      def.position.Set(planet_position(i).x, planet_position(i).y);
      def.allowSleep = false;
      Planet planet;
      planet.body = world_.CreateBody(&def);
      b2CircleShape field;
      field.m_radius = kFieldRadius;
      b2FixtureDef fd;
      fd.shape = &field;
      fd.isSensor = true;
      fd.userData.pointer = static_cast<uintptr_t>(i + 1);
      planet.body->CreateFixture(&fd);
      b2CircleShape surface;
      surface.m_radius = kSurfaceRadius;
      planet.body->CreateFixture(&surface, 1);
      planets_.push_back(planet);
    }
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0, 2.2f);
    def.allowSleep = false;
    hero_ = world_.CreateBody(&def);
    b2CircleShape shape;
    shape.m_radius = 0.3f;
    hero_->CreateFixture(&shape, 1);
    b2MassData md;
    hero_->GetMassData(&md);
    md.I *= 1 / md.mass;
    md.mass = 1;
    hero_->SetMassData(&md);
  }
  void step() {
    for (Planet& p : planets_) {
      const b2Vec2 c = p.body->GetPosition();
      for (b2Body* b : p.affected) {
        b2Vec2 d = c - b->GetPosition();
        const float r2 = d.LengthSquared();
        d.Normalize();
        b->ApplyForceToCenter((kPlanetMass * b->GetMass() / r2) * d, true);
      }
      p.angle += kSpin / kDegreesPerRadian;
      p.body->SetTransform(c, p.angle);
    }
    world_.Step(kFixedStep, 8, 3);
  }
  void BeginContact(b2Contact* c) override { track(c, true); }
  void EndContact(b2Contact* c) override { track(c, false); }

 private:
  struct Planet {
    b2Body* body;
    float angle = 0;
    std::vector<b2Body*> affected;
  };
  void track(b2Contact* c, bool begin) {
    for (int side = 0; side < 2; ++side) {
      b2Fixture* field = side ? c->GetFixtureB() : c->GetFixtureA();
      b2Fixture* other = side ? c->GetFixtureA() : c->GetFixtureB();
      if (!field->IsSensor() || field->GetUserData().pointer == 0) continue;
      auto& list = planets_[field->GetUserData().pointer - 1].affected;
      auto it = std::find(list.begin(), list.end(), other->GetBody());
      if (begin && it == list.end()) list.push_back(other->GetBody());
      if (!begin && it != list.end()) list.erase(it);
    }
  }
  b2World world_;
  std::vector<Planet> planets_;
  b2Body* hero_;
};

void BM_BareBox2DStep(benchmark::State& state) {
  BareWorld world;
  for (auto _ : state) world.step();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareBox2DStep)->Name("bare_box2d_step");

// Loading a scene of 500 objects, each with a body, a collider and a sprite.
void BM_Load500Objects(benchmark::State& state) {
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < 500; ++i)
    objects.push_back({{"name", "o" + std::to_string(i)},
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
                       "at most 1.1");
  if (double s = reporter.seconds("load_500_objects"); s > 0)
    std::printf("%-44s %8.2f ms\n", "load a 500-object scene file", s * 1e3);
  benchmark::Shutdown();
}
