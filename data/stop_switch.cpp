/*
 * Passes a stop request from any thread to the thread doing the run, with one mutex guarding the
 * shared state. The run calls beginRun(), polls check(), passes enterCommit() or enterUndo(), and
 * finishes with endRun(), which wakes the waiters. request() answers according to the stage the
 * run has reached.
 */
#include "data/stop_switch.h"

#include "data/client/database.h"

namespace halvoris {

std::string_view stopCauseText(StopCause cause) {
  switch (cause) {
    case StopCause::Interrupt:
      return "收到中断信号 SIGINT（Ctrl-C）";
    case StopCause::Break:
      return "收到 Ctrl-Break";
    case StopCause::Terminate:
      return "收到终止信号 SIGTERM（进程被要求结束）";
    case StopCause::Hangup:
      return "收到挂断信号 SIGHUP（终端已关闭）";
    case StopCause::ConsoleClosed:
      return "控制台窗口被关闭";
    case StopCause::LogOff:
      return "用户正在注销";
    case StopCause::ShutDown:
      return "系统正在关机";
    case StopCause::WindowClosed:
      return "用户关闭了窗口并确认取消导入";
  }
  return "收到停止请求";
}

int stopCauseSignal(StopCause cause) {
  switch (cause) {
    case StopCause::Interrupt:
    case StopCause::Break:
      return 2;
    case StopCause::Terminate:
      return 15;
    case StopCause::Hangup:
      return 1;
    default:
      return 0;
  }
}

// The order of the tests matters: commit and undo are ruled out before the cause is stored, so a
// request in those stages sets only asked_. The first stored cause stands: Interrupt followed by
// Terminate leaves Interrupt.
StopSwitch::Answer StopSwitch::request(StopCause cause) {
  std::lock_guard lock(mutex_);
  asked_ = true;
  if (committing_) return Answer::TooLate;
  if (running_ && undoing_) return Answer::AlreadyStopping;
  if (cause_) return running_ ? Answer::AlreadyStopping : Answer::Idle;
  cause_ = cause;
  if (!running_) return Answer::Idle;
  // A statement the engine runs for long (a purge, a block of rows) ends at once with an error
  // the run recognises; the run's own check catches everything between statements.
  if (database_) database_->cancelOperation();
  return Answer::Stopping;
}

std::optional<StopCause> StopSwitch::cause() const {
  std::lock_guard lock(mutex_);
  return cause_;
}

bool StopSwitch::asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

bool StopSwitch::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void StopSwitch::waitForRunEnd() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return !running_; });
}

void StopSwitch::beginRun(db::Database& database) {
  std::lock_guard lock(mutex_);
  database_ = &database;
  running_ = true;
  committing_ = false;
  undoing_ = false;
  // A cause kept from before this run counts as asked; one already cleared does not.
  asked_ = cause_.has_value();
}

void StopSwitch::check() const {
  if (const std::optional<StopCause> c = cause()) throw StopRequested(*c);
}

// Testing the cause and setting committing_ under one lock leaves no gap: a request either comes
// first and prevents the commit, or gets TooLate.
bool StopSwitch::enterCommit() {
  std::lock_guard lock(mutex_);
  if (cause_) return false;
  committing_ = true;
  return true;
}

void StopSwitch::enterUndo() {
  std::lock_guard lock(mutex_);
  undoing_ = true;
}

void StopSwitch::endRun(bool forget) {
  {
    std::lock_guard lock(mutex_);
    // Cleared under the lock that request() holds while cancelling, so no cancel reaches the
    // database after this.
    database_ = nullptr;
    running_ = false;
    committing_ = false;
    undoing_ = false;
    asked_ = false;
    if (forget) cause_.reset();
  }
  ended_.notify_all();
}

}  // namespace halvoris
