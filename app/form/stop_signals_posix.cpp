#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/form/stop_signals.h"

namespace halvoris {

namespace {

StopCause causeOf(int signal) {
  switch (signal) {
    case SIGTERM:
      return StopCause::Terminate;
    case SIGHUP:
      return StopCause::Hangup;
    default:
      return StopCause::Interrupt;
  }
}

sigset_t stopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

// The signals are blocked in every thread and taken by one thread of ours with sigwait: no
// handler interrupts a call of the engine's threads (an engine thread woken by a handler has
// been seen to leave the detach spinning), and the client library's own handlers never run.
struct StopSignals::Impl {
  explicit Impl(StopSwitch& s) : stop(s) {}
  StopSwitch& stop;
  sigset_t earlierMask = {};
  std::atomic<bool> ending{false};
  std::thread watcher;
};

void holdStopSignals() {
  const sigset_t set = stopSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(StopSwitch& stop) : impl_(new Impl(stop)) {
  const sigset_t set = stopSignalSet();
  // Threads started from here on (the engine's among them) inherit the mask.
  if (pthread_sigmask(SIG_BLOCK, &set, &impl_->earlierMask) != 0) return;
  try {
    impl_->watcher = std::thread([impl = impl_, set] {
      for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (impl->ending) return;
        // A second signal while the rollback runs is answered AlreadyStopping: the run goes on
        // to its end. With no run going there is nothing to undo.
        if (impl->stop.request(causeOf(signal)) == StopSwitch::Answer::Idle) std::_Exit(128 + signal);
      }
    });
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &impl_->earlierMask, nullptr);  // no thread: the defaults stand
  }
}

StopSignals::~StopSignals() {
  if (impl_->watcher.joinable()) {
    impl_->ending = true;
    pthread_kill(impl_->watcher.native_handle(), SIGHUP);
    impl_->watcher.join();
    pthread_sigmask(SIG_SETMASK, &impl_->earlierMask, nullptr);
  }
  delete impl_;
}

}  // namespace halvoris
