#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "app/form/stop_signals.h"

namespace halvoris {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int wakeWrite = -1;  // the self-pipe's end the handler writes the signal's number to

extern "C" void recordSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (wakeWrite >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
  }
  errno = saved;
}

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

}  // namespace

struct StopSignals::Impl {
  explicit Impl(StopSwitch& s) : stop(s) {}
  StopSwitch& stop;
  int pipe[2] = {-1, -1};
  struct sigaction earlier[3] = {};
  std::thread watcher;
};

StopSignals::StopSignals(StopSwitch& stop) : impl_(new Impl(stop)) {
  if (::pipe2(impl_->pipe, O_CLOEXEC) != 0) return;  // no pipe: the signals keep their default
  ::fcntl(impl_->pipe[1], F_SETFL, O_NONBLOCK);
  wakeWrite = impl_->pipe[1];
  impl_->watcher = std::thread([impl = impl_] {
    unsigned char byte = 0;
    for (;;) {
      const ssize_t n = ::read(impl->pipe[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == 0) return;  // closed, or told to end
      // A second signal while the rollback runs is answered AlreadyStopping: the run goes on to
      // its end. With no run going there is nothing to undo.
      if (impl->stop.request(causeOf(byte)) == StopSwitch::Answer::Idle) std::_Exit(128 + byte);
    }
  });
  struct sigaction act = {};
  act.sa_handler = recordSignal;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &act, &impl_->earlier[i]);
}

StopSignals::~StopSignals() {
  if (impl_->watcher.joinable()) {
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &impl_->earlier[i], nullptr);
    wakeWrite = -1;
    const unsigned char end = 0;
    [[maybe_unused]] ssize_t n = ::write(impl_->pipe[1], &end, 1);
    impl_->watcher.join();
  }
  for (int fd : impl_->pipe)
    if (fd >= 0) ::close(fd);
  delete impl_;
}

}  // namespace halvoris
