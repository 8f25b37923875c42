// Weak handles to scene objects and components.
//
// Every object and component owns an Anchor; a Ref shares it. Removal clears
// the anchor's target, so every Ref to a removed thing reads as empty from
// then on, while the anchor itself (and with it the Ref's identity) lives as
// long as any Ref does. Two Refs are equal when they share an anchor, which
// keeps a set of Refs consistent even after its members were removed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace orbit {

class SceneObject;
class Component;

struct Anchor {
  SceneObject* object = nullptr;
  Component* component = nullptr;
};

[[noreturn]] void fail_empty_ref(const char* what);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : anchor_(target ? target->anchor() : nullptr) {}
  Ref(T& target) : anchor_(target.anchor()) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : anchor_(other.anchor()) {}

  // A Ref to a base type narrowed to T; empty when the target is not a T.
  template <class U>
  static Ref from(const Ref<U>& other) {
    Ref r;
    if (auto* target = other.get(); target && dynamic_cast<T*>(target)) r.anchor_ = other.anchor();
    return r;
  }

  T* get() const {
    if (!anchor_) return nullptr;
    if constexpr (std::is_base_of_v<SceneObject, T>) {
      return static_cast<T*>(anchor_->object);
    } else {
      return static_cast<T*>(anchor_->component);
    }
  }
  T* operator->() const {
    T* target = get();
    if (!target) fail_empty_ref(typeid(T).name());
    return target;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }

  // Identity: the same anchor, whether or not the target still exists.
  bool operator==(const Ref& other) const { return anchor_ == other.anchor_; }
  bool same_target(const T* target) const { return target && anchor_ == target->anchor(); }
  void reset() { anchor_.reset(); }
  const std::shared_ptr<Anchor>& anchor() const { return anchor_; }

 private:
  std::shared_ptr<Anchor> anchor_;
};

}  // namespace orbit

template <class T>
struct std::hash<orbit::Ref<T>> {
  size_t operator()(const orbit::Ref<T>& r) const noexcept {
    return std::hash<const void*>()(r.anchor().get());
  }
};
