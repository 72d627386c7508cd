#pragma once
// The window's message boxes: QMessageBox, modal to the application, with Chinese button texts.

#include <QPointer>
#include <QWidget>

#include "common/dialogs.h"

namespace halvoris {

// True on a platform without a screen (offscreen, minimal), where nobody could answer a box.
bool headlessPlatform();

class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  // Without a screen the box is written to standard error as "caption: text" and a question is
  // answered No, as the command line does without a terminal.
  void showMessage(std::string_view text, std::string_view caption, MessageIcon icon) override;
  bool askYesNo(std::string_view text, std::string_view caption, MessageIcon icon) override;
  // The screen cursor: the hourglass stays over every window of the program until Default.
  void setCursor(ScreenCursor cursor) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace halvoris
