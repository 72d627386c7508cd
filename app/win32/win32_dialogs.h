#pragma once
// The Windows program's message boxes (MessageBoxW, modal to the main window) and its screen
// cursor. A failure's detail sits behind the box's Help button, in a second box.

#include <windows.h>

#include "common/dialogs.h"

namespace halvoris::win32 {

// The style of a box: its icon, OK or Yes/No with Yes the default, Help when there is a detail.
UINT messageBoxStyle(MessageIcon icon, bool question, bool withDetail);
// The caption of the box that shows a detail.
inline constexpr std::string_view kDetailBoxCaption = "详细信息";

class Win32Dialogs : public Dialogs {
 public:
  explicit Win32Dialogs(HWND owner = nullptr) : owner_(owner) {}
  void setOwner(HWND owner) { owner_ = owner; }

  void showMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                   const Detail& detail = {}) override;
  bool askYesNo(std::string_view text, std::string_view caption, MessageIcon icon, const Detail& detail = {}) override;
  // The hourglass shows over every window of the program until Default (the main window asks
  // hourglassShown() whenever the cursor is set).
  void setCursor(ScreenCursor cursor) override;

 private:
  HWND owner_;
};

// Whether the screen cursor is the hourglass now.
bool hourglassShown();

}  // namespace halvoris::win32
