#pragma once
// The window's message boxes: QMessageBox, modal to the application, with Chinese button texts.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "common/dialogs.h"

namespace halvoris::qt {

// True on a platform without a screen (offscreen, minimal), where nobody could answer a box.
bool headlessPlatform();

// The box that showMessage opens: the detail, when there is one, behind the details button.
std::unique_ptr<QMessageBox> messageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                        const Detail& detail, QWidget* parent = nullptr);

class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  // Without a screen the box is written to standard error as "caption: text" (the detail as
  // "详细信息: LINE") and a question is answered No, as the command line does without a terminal.
  // On a screen the detail sits behind the box's details button.
  void showMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                   const Detail& detail = {}) override;
  bool askYesNo(std::string_view text, std::string_view caption, MessageIcon icon, const Detail& detail = {}) override;
  // The screen cursor: the hourglass stays over every window of the program until Default.
  void setCursor(ScreenCursor cursor) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace halvoris::qt
