// Catching the termination signals; see termination_signal.h.
#include "engine/termination_signal.h"

#include <signal.h>

#include <csignal>

namespace orbit {
namespace {

volatile std::sig_atomic_t caught_signal = 0;
struct sigaction previous_term {};
struct sigaction previous_int {};
// Runtimes come and go on the main thread; the first installs, the last
// restores.
int alive = 0;

extern "C" void note_signal(int sig) {
  caught_signal = sig;
}

}  // namespace

TerminationSignal::TerminationSignal() {
  if (alive++ > 0) return;
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  // A second signal while the first is still being handled ends the run
  // the ordinary way.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGTERM, &action, &previous_term);
  sigaction(SIGINT, &action, &previous_int);
}

TerminationSignal::~TerminationSignal() {
  if (--alive > 0) return;
  sigaction(SIGTERM, &previous_term, nullptr);
  sigaction(SIGINT, &previous_int, nullptr);
}

int TerminationSignal::caught() {
  return caught_signal;
}

}  // namespace orbit
