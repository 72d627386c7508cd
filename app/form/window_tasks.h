#pragma once
// Work handed from the thread that runs an import to the window's thread. A window toolkit may be
// touched from its own thread only, so the run's progress and message boxes travel as tasks that
// the window's thread runs when it is woken.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "common/dialogs.h"

namespace halvoris {

class WindowTasks {
 public:
  // Made on the window's thread. `wake` asks that thread, from any thread, to call runPending soon.
  explicit WindowTasks(std::function<void()> wake);

  // Any thread: `task` runs on the window's thread, in the order posted; returns at once. A box
  // task waits while boxes are held or another box is open, and is dropped once boxes are shut.
  void post(std::function<void()> task, bool box = false);
  // Any thread: runs `question` as a box task and waits for its answer; false once boxes are shut.
  // On the window's thread it asks at once.
  bool ask(std::function<bool()> question);

  // The window's thread: runs what was posted so far.
  void runPending();
  // While the window asks its own question, the run's boxes wait behind it.
  void holdBoxes(bool hold);
  // The session ends: no box is shown and every question is answered No at once, until reopened;
  // the boxes posted until then are dropped.
  void shutBoxes();
  void reopenBoxes();
  bool boxesShut() const;

 private:
  struct Task {
    std::function<void()> run;
    bool box;
  };

  std::function<void()> wake_;
  std::thread::id windowThread_;
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::deque<Task> tasks_;
  bool held_ = false;
  bool boxOpen_ = false;
  bool shut_ = false;
};

// The run's boxes and cursor, shown by the window's thread through `tasks`. A message returns at
// once and shows in order with the progress; a question waits for its answer. When `quiet` gives
// true as the run asks (on its thread), a message goes to the standard error stream as
// "caption: text" and a question is answered No.
class WindowThreadDialogs : public Dialogs {
 public:
  WindowThreadDialogs(WindowTasks& tasks, Dialogs& shown, std::function<bool()> quiet = {})
      : tasks_(tasks), shown_(shown), quiet_(std::move(quiet)) {}
  void showMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                   const Detail& detail = {}) override;
  bool askYesNo(std::string_view text, std::string_view caption, MessageIcon icon, const Detail& detail = {}) override;
  void setCursor(ScreenCursor cursor) override;

 private:
  bool quiet() const { return quiet_ && quiet_(); }

  WindowTasks& tasks_;
  Dialogs& shown_;
  std::function<bool()> quiet_;
};

}  // namespace halvoris
