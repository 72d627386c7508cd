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

  // The box as the user first sees it, without what sits behind the details button.
  Box withoutDetail() const { return {text, caption, icon, question, {}}; }
  // The detail's lines as one text, for looking up words in it.
  std::string detailText() const {
    std::string t;
    for (const std::string& line : detail) t += line + "\n";
    return t;
  }
  // The first of `words` that the detail lacks, or "" when it holds them all.
  std::string missingFromDetail(const std::vector<std::string>& words) const {
    const std::string t = detailText();
    for (const std::string& w : words)
      if (t.find(w) == std::string::npos) return w;
    return {};
  }
};

// The boxes as the user first sees them.
inline std::vector<Box> withoutDetails(const std::vector<Box>& boxes) {
  std::vector<Box> out;
  for (const Box& b : boxes) out.push_back(b.withoutDetail());
  return out;
}

class RecordingDialogs : public Dialogs {
 public:
  void showMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                   const Detail& detail = {}) override {
    boxes.push_back({std::string(text), std::string(caption), icon, false, detail});
  }
  bool askYesNo(std::string_view text, std::string_view caption, MessageIcon icon, const Detail& detail = {}) override {
    boxes.push_back({std::string(text), std::string(caption), icon, true, detail});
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
