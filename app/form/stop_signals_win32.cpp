#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/form/stop_signals.h"

namespace halvoris {

namespace {

std::atomic<StopSwitch*> watched{nullptr};

// Runs on a thread the system starts for each event.
BOOL WINAPI onConsoleEvent(DWORD event) {
  StopSwitch* stop = watched.load();
  if (!stop) return FALSE;
  StopCause cause = StopCause::Interrupt;
  switch (event) {
    case CTRL_C_EVENT:
      cause = StopCause::Interrupt;
      break;
    case CTRL_BREAK_EVENT:
      cause = StopCause::Break;
      break;
    case CTRL_CLOSE_EVENT:
      cause = StopCause::ConsoleClosed;
      break;
    case CTRL_LOGOFF_EVENT:
      cause = StopCause::LogOff;
      break;
    case CTRL_SHUTDOWN_EVENT:
      cause = StopCause::ShutDown;
      break;
    default:
      return FALSE;
  }
  const StopSwitch::Answer answer = stop->request(cause);
  if (answer == StopSwitch::Answer::Idle) {
    // As the process would have died of the signal; the close, log-off and shut-down have none,
    // and end it with the command line's failure code (kExitFailed, 1).
    const int signal = stopCauseSignal(cause);
    ExitProcess(static_cast<UINT>(signal > 0 ? 128 + signal : 1));
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The close, log-off and shut-down end the process once this returns (after about five
  // seconds at the latest): the rollback is given that long.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4500);
  while (stop->running() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return TRUE;
}

}  // namespace

struct StopSignals::Impl {};

// Console events reach the handler on a thread of their own: nothing to hold.
void holdStopSignals() {}

StopSignals::StopSignals(StopSwitch& stop) : impl_(nullptr) {
  watched.store(&stop);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopSignals::~StopSignals() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  watched.store(nullptr);
}

}  // namespace halvoris
