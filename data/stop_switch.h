#pragma once
// A request to stop a running import or restore. Any thread may ask (the signal watcher, the
// window's thread); the run's own thread sees the request between rows and tables, and the
// statement the engine is running is cancelled so that a long statement does not hold it up.
// Once the run has started its commit a request is too late: the commit goes on and is reported.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvoris {

namespace db {
class Database;
}

// Why a run was asked to stop.
enum class StopCause {
  Interrupt,      // SIGINT, Ctrl-C
  Break,          // Ctrl-Break (Windows)
  Terminate,      // SIGTERM ("End Process", a service manager)
  Hangup,         // SIGHUP (the terminal went away)
  ConsoleClosed,  // the console window was closed (Windows)
  LogOff,         // the user logs off
  ShutDown,       // the system shuts down
  WindowClosed,   // the window's close box or 退出, answered Yes
};

// The words a message names the cause with, e.g. "收到中断信号 SIGINT（Ctrl-C）".
std::string_view stopCauseText(StopCause cause);
// The signal whose number, plus 128, the command line exits with; 0 for causes that are no signal.
// Ctrl-C and Ctrl-Break both count as SIGINT (2), as a Windows shell reports them.
int stopCauseSignal(StopCause cause);

// Thrown on the run's thread where it sees a request to stop.
class StopRequested : public std::runtime_error {
 public:
  explicit StopRequested(StopCause cause)
      : std::runtime_error("stopped: " + std::string(stopCauseText(cause))), cause_(cause) {}
  StopCause cause() const { return cause_; }

 private:
  StopCause cause_;
};

class StopSwitch {
 public:
  enum class Answer {
    Stopping,         // the run will stop and roll back
    AlreadyStopping,  // an earlier request is being carried out (its cause stands)
    TooLate,          // the commit has started: the run ends as it ends, and says so
    Idle,             // no run is going; the cause is kept for the next one to see at once
  };

  // Any thread, never the signal handler itself. The first cause is the one reported.
  Answer request(StopCause cause);
  // The cause asked for, if any.
  std::optional<StopCause> cause() const;
  bool requested() const { return cause().has_value(); }
  // Whether any request came during the run, the ones too late included.
  bool asked() const;
  // Blocks until the run has ended (its rollback done or its commit through); returns at once
  // when none is going. For a second Ctrl-C and for the window that closes after a Yes.
  void waitForRunEnd();
  bool running() const;

  // ---- The run's own thread.
  // The run starts over `database` (whose running statement a request cancels). A cause asked for
  // while idle stays and is seen at the first check.
  void beginRun(db::Database& database);
  // Throws StopRequested when a stop was asked for.
  void check() const;
  // The point of no return: true, and later requests are too late; false when a stop was asked for.
  bool enterCommit();
  // The run is undoing a failure: a later request waits for the undo's end (AlreadyStopping) and
  // cancels nothing, so that the rollback itself is never cancelled.
  void enterUndo();
  // The run has ended; waiters are woken. `forget`: the cause is cleared for the next run.
  void endRun(bool forget = true);

 private:
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::optional<StopCause> cause_;
  db::Database* database_ = nullptr;
  bool running_ = false;
  bool asked_ = false;
  bool committing_ = false;
  bool undoing_ = false;
};

}  // namespace halvoris
