#pragma once
// A Dialogs that records every box and answers confirmations from a script.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/dialogs.h"

namespace halvoris::testkit {

struct Box {
  std::string text;
  std::string caption;
  MessageIcon icon;
  bool question = false;
  Detail detail{};
  friend bool operator==(const Box&, const Box&) = default;
};

class RecordingDialogs : public Dialogs {
 public:
  void showMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                   const Detail& detail = {}) override {
    boxes.push_back({std::string(text), std::string(caption), icon, false, detail});
  }
  bool askYesNo(std::string_view text, std::string_view caption, MessageIcon icon) override {
    boxes.push_back({std::string(text), std::string(caption), icon, true, {}});
    if (onQuestion) onQuestion();
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void setCursor(ScreenCursor c) override { cursor = c; }

  std::vector<Box> boxes;
  std::deque<bool> answers;          // Yes/No for the coming questions; No once they run out
  std::function<void()> onQuestion;  // runs while a question is open
  ScreenCursor cursor = ScreenCursor::Default;
};

}  // namespace halvoris::testkit
