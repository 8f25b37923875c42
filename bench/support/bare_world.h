// The baseline world of the engine and level benchmarks: 40 spinning
// kinematic planets (7 apart, in rows of 8) with trigger fields pulling one
// dynamic body, in a bare Box2D world with the same force loop the game's
// behaviours run, and nothing else. Being bare Box2D is its job: with the
// benchmarks built on it, it is the only code outside the engine's physics
// that includes Box2D (tests/structure/check_backend_includes.py).
#pragma once

#include <box2d/box2d.h>

#include <algorithm>
#include <vector>

namespace orbit::bench {

class BareWorld : public b2ContactListener {
 public:
  static constexpr int kPlanets = 40;
  static constexpr float kSpacing = 7.0f;
  static constexpr float kFieldRadius = 3.2f;
  static constexpr float kSurfaceRadius = 1.0f;
  static constexpr float kPlanetMass = 40.0f;
  static constexpr float kSpinDegrees = 1.5f;  // per step
  static constexpr float kStep = 0.02f;

  static b2Vec2 planet_position(int i) { return {(i % 8) * kSpacing, (i / 8) * kSpacing}; }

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
      p.angle += kSpinDegrees / 57.29578f;
      p.body->SetTransform(c, p.angle);
    }
    world_.Step(kStep, 8, 3);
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

}  // namespace orbit::bench
