#pragma once
// The process's own handling of the signals and console events that end it: SIGINT, SIGTERM and
// SIGHUP off Windows; Ctrl-C, Ctrl-Break, the console's close, log-off and shut-down on Windows.
// While a run is going, each becomes a request to stop it (the run rolls back and says so); with
// no run going, the process ends at once with 128 + the signal's number, as it would have died (an
// event without a signal's number, a console's close, log-off or shut-down: with 1).
// The client library is told (when it is loaded) to decline its own shutdown on these signals.

#include <optional>

#include "data/stop_switch.h"

namespace halvoris {

class StopSignals {
 public:
  explicit StopSignals(StopSwitch& stop);
  ~StopSignals();  // the earlier handling comes back
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct Impl;
  Impl* impl_;
};

// Blocks those signals in the calling thread. Called first in a program's main, before any other
// thread starts (the window system's, the engine's), so that every thread inherits the block and
// only the watcher of a StopSignals takes them; until one watches, a signal waits.
void holdStopSignals();

}  // namespace halvoris
