// Test support: a behaviour that writes every hook call into a journal, so
// tests can compare the order of what the engine did with what it must do.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"

namespace orbit::testing {

// Lines read object:what, for example field:enter ball. Recorders on different objects share one
// journal, so the order between objects is kept too.
class Recorder : public Behaviour {
 public:
  static constexpr const char* type_name = "Recorder";
  // The name "later" registered here is the one start() passes to invoke(); the two strings have
  // to agree.
  static void describe(Reflector<Recorder>& r) {
    r.field("delay", &Recorder::delay)
        .field("target", &Recorder::target)
        .operation("later", &Recorder::later);
  }
  static std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
  }
  static std::vector<std::string> take() {
    auto j = std::move(journal());
    // A moved-from vector has an unspecified state, so the clear is what guarantees an empty
    // journal.
    journal().clear();
    return j;
  }
  // Matches whole lines: field:exit does not find field:exit ball.
  static bool has(const std::vector<std::string>& j, const std::string& entry) {
    return std::count(j.begin(), j.end(), entry) > 0;
  }

  void start() override {
    note("start");
    // With the default of 0, start() schedules nothing.
    if (delay > 0) invoke("later", delay);
  }
  void physics_step() override { note("step"); }
  void frame() override { note("frame"); }
  void later() { note("later"); }
  void on_trigger_enter(const Collision& c) override { note("enter " + c.object->name()); }
  void on_trigger_exit(const Collision& c) override { note("exit " + c.object->name()); }
  void on_contact_begin(const Collision& c) override { note("begin " + c.object->name()); }
  void on_contact_end(const Collision& c) override { note("end " + c.object->name()); }

  float delay = 0;
  Ref<SceneObject> target;

 private:
  void note(const std::string& what) { journal().push_back(object().name() + ":" + what); }
};

inline void register_recorder(TypeRegistry& t) {
  t.add<Recorder>();
}

}  // namespace orbit::testing
