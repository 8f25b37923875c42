// Box2D's clock, built in place of its own. Box2D times every step, every
// island and every time-of-impact search with it (gettimeofday, thousands of
// calls a second) only to fill b2Profile and the b2_toiTime totals, which
// nothing of ours reads and nothing in Box2D's solving reads back: a clock
// that always reads zero changes no result and costs the step nothing.
#include <box2d/b2_timer.h>

b2Timer::b2Timer() {
  Reset();
}

void b2Timer::Reset() {}

float b2Timer::GetMilliseconds() const {
  return 0;
}
