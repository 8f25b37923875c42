// The scene's state hash (state_hash.h): a word-wise multiplicative hash
// over the bits of what the simulation decides, in one fixed order.
#include "engine/state_hash.h"

#include <cstring>

#include "engine/component.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/scene.h"

namespace orbit {
namespace {

// FNV-1a's scheme a word at a time, with a 64-bit odd multiplier and a
// shift that carries the high bits down: far cheaper than byte by byte, and
// any changed bit still changes the result.
class Fnv {
 public:
  void u32(uint32_t v) {
    h_ = (h_ ^ v) * 0x9E3779B97F4A7C15ull;
    h_ ^= h_ >> 29;
  }
  void f32(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    u32(bits);
  }
  void vec(Vec3 v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xCBF29CE484222325ull;
};

void value(Fnv& h, const Value& v) {
  if (const auto* b = v.as<bool>()) {
    h.u32(*b ? 1 : 0);
  } else if (const auto* i = v.as<int32_t>()) {
    h.u32(static_cast<uint32_t>(*i));
  } else if (const auto* f = v.as<float>()) {
    h.f32(*f);
  } else if (const auto* x = v.as<Vec3>()) {
    h.vec(*x);
  }
}

void object(Fnv& h, const SceneObject& o) {
  h.u32(o.active_in_scene() ? 1 : 0);
  const Transform& t = o.transform();
  h.vec(t.local_position());
  const Quat q = t.local_rotation();
  h.f32(q.x);
  h.f32(q.y);
  h.f32(q.z);
  h.f32(q.w);
  // An inactive object's components neither step nor move; what others
  // write into them shows once it is active again.
  for (const auto& c : o.components()) {
    if (!o.active_in_scene()) break;
    if (const auto* body = dynamic_cast<const RigidBody2D*>(c.get())) {
      const Vec2 p = body->position(), v = body->velocity();
      h.f32(p.x);
      h.f32(p.y);
      h.f32(v.x);
      h.f32(v.y);
    } else if (dynamic_cast<const Behaviour*>(c.get())) {
      for (const FieldInfo& f : c->type().fields) {
        const bool counted = f.kind == FieldKind::Bool || f.kind == FieldKind::Int ||
                             f.kind == FieldKind::Float || f.kind == FieldKind::Vec3;
        if (counted && !f.is_array && !f.is_property) value(h, f.get(*c));
      }
    }
  }
  h.u32(static_cast<uint32_t>(o.child_count()));
  for (size_t i = 0; i < o.child_count(); ++i) object(h, o.child(i));
}

}  // namespace

uint64_t state_hash(const Scene& scene) {
  Fnv h;
  h.u32(static_cast<uint32_t>(scene.roots().size()));
  for (const auto& root : scene.roots()) object(h, *root);
  return h.value();
}

uint64_t chain_hash(uint64_t run, uint64_t frame) {
  Fnv h;
  for (const uint64_t word : {run, frame}) {
    h.u32(static_cast<uint32_t>(word));
    h.u32(static_cast<uint32_t>(word >> 32));
  }
  return h.value();
}

}  // namespace orbit
