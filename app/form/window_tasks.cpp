#include "app/form/window_tasks.h"

#include <iostream>
#include <memory>
#include <string>

namespace halvoris {

WindowTasks::WindowTasks(std::function<void()> wake)
    : wake_(std::move(wake)), windowThread_(std::this_thread::get_id()) {}

void WindowTasks::post(std::function<void()> task, bool box) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back({std::move(task), box});
  }
  wake_();
}

bool WindowTasks::ask(std::function<bool()> question) {
  if (std::this_thread::get_id() == windowThread_) return !boxesShut() && question();
  struct Answer {
    bool given = false;
    bool yes = false;
  };
  auto answer = std::make_shared<Answer>();
  post(
      [this, answer, question = std::move(question)] {
        const bool yes = !boxesShut() && question();
        std::lock_guard lock(mutex_);
        answer->given = true;
        answer->yes = yes;
        answered_.notify_all();
      },
      true);
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return answer->given || shut_; });
  return answer->given && answer->yes;
}

void WindowTasks::runPending() {
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      Task& next = tasks_.front();
      if (next.box && shut_) {
        tasks_.pop_front();
        continue;
      }
      // A box opens a loop of its own, which wakes us again: the next box waits until it closes,
      // and so does everything posted after it, to keep the order.
      if (next.box && (held_ || boxOpen_)) return;
      task = std::move(next);
      tasks_.pop_front();
      if (task.box) boxOpen_ = true;
    }
    struct BoxClosed {
      WindowTasks& t;
      bool box;
      ~BoxClosed() {
        if (!box) return;
        std::lock_guard lock(t.mutex_);
        t.boxOpen_ = false;
      }
    } closed{*this, task.box};
    task.run();
  }
}

void WindowTasks::holdBoxes(bool hold) {
  std::lock_guard lock(mutex_);
  held_ = hold;
}

void WindowTasks::shutBoxes() {
  std::lock_guard lock(mutex_);
  shut_ = true;
  answered_.notify_all();
}

void WindowTasks::reopenBoxes() {
  std::lock_guard lock(mutex_);
  // The boxes of the session that ended stay unshown: nobody was there for them.
  std::erase_if(tasks_, [](const Task& t) { return t.box; });
  shut_ = false;
}

bool WindowTasks::boxesShut() const {
  std::lock_guard lock(mutex_);
  return shut_;
}

void WindowThreadDialogs::showMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                      const Detail& detail) {
  tasks_.post(
      [this, quiet = quiet(), text = std::string(text), caption = std::string(caption), icon, detail] {
        if (!quiet) return shown_.showMessage(text, caption, icon, detail);
        std::cerr << caption << ": " << text << std::endl;
        for (const std::string& line : detail) std::cerr << kDetailCaption << ": " << line << std::endl;
      },
      true);
}

bool WindowThreadDialogs::askYesNo(std::string_view text, std::string_view caption, MessageIcon icon,
                                   const Detail& detail) {
  if (quiet()) return false;
  return tasks_.ask([this, text = std::string(text), caption = std::string(caption), icon, detail] {
    return shown_.askYesNo(text, caption, icon, detail);
  });
}

void WindowThreadDialogs::setCursor(ScreenCursor cursor) {
  tasks_.post([this, cursor] { shown_.setCursor(cursor); });
}

}  // namespace halvoris
