// Box2D's profiling clock made free for the physics bench. Box2D times every
// step and every island with it (gettimeofday, thousands of calls a second),
// which would weigh on both sides of the comparison and hide what each side
// does. Defined in the program, these replace the library's own: the shared
// library calls them through its symbol table, and a static one leaves its
// definitions out when the program has them already.
#include <box2d/b2_timer.h>

b2Timer::b2Timer() {
  Reset();
}

void b2Timer::Reset() {
  m_start_sec = 0;
  m_start_usec = 0;
}

float b2Timer::GetMilliseconds() const {
  return 0;
}
