// Scene faults met at run time (an array of the scene too short for the
// stage reached, a reference left empty): each distinct one is written to
// the log the first time it happens and then stays quiet, so a broken scene
// says what to fix once instead of flooding the log every physics step.
// The caller goes on without the missing piece; nothing here stops play.
#pragma once

#include <string>
#include <unordered_set>

#include "engine/log.h"

namespace orbit {

class SceneFaults {
 public:
  void report(Log& log, const std::string& message) {
    if (reported_.insert(message).second) log.write(message);
  }

 private:
  std::unordered_set<std::string> reported_;
};

}  // namespace orbit
