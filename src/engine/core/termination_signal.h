// SIGTERM and SIGINT for a headless run with a settings file: instead of
// ending the process wherever it is, the signal is noted and the run stops
// at the next frame, once the stored settings are on disk
// (HeadlessRuntime::frame). The window program needs none of this: SDL
// turns both signals into a quit event.
//
// While any of these is alive the two signals are caught; the handlers that
// were there before come back when the last one goes (main thread only). The caught signal lives in
// one flag of this file, the only state a signal handler may touch.
#pragma once

namespace orbit {

class TerminationSignal {
 public:
  TerminationSignal();
  ~TerminationSignal();
  TerminationSignal(const TerminationSignal&) = delete;
  TerminationSignal& operator=(const TerminationSignal&) = delete;

  // The signal that arrived, or 0.
  static int caught();
};

}  // namespace orbit
