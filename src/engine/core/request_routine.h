// A request routine: a resumable piece of work that sends a web request,
// waits for it without blocking frames, then continues on the main thread.
// The scene's runner drives it: the first advance inside the call that
// starts it, the next one in the first frame after its transfer completed.
#pragma once

namespace orbit {

class WebRequest;

class RequestRoutine {
 public:
  virtual ~RequestRoutine() = default;
  // Performs the next step. True: waiting for current() to complete, advance
  // again afterwards. False: finished.
  virtual bool advance() = 0;
  // The request the routine waits for, while it waits.
  virtual const WebRequest* current() const = 0;
  // The routine will not be advanced again (its owner went away); releases
  // its request, cutting off a transfer still running.
  virtual void abandon() = 0;
};

}  // namespace orbit
