#include "app/win32/win32_dialogs.h"

#include "common/text_win32.h"

namespace halvoris::win32 {

namespace {

bool hourglass = false;
// The detail of the box that is open, for its Help button.
const Detail* openDetail = nullptr;
HWND openOwner = nullptr;

UINT iconStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return MB_ICONINFORMATION;
    case MessageIcon::Warning:
      return MB_ICONWARNING;
    case MessageIcon::Error:
      return MB_ICONERROR;
  }
  return 0;
}

void CALLBACK showDetail(LPHELPINFO info) {
  if (!openDetail) return;
  std::string text;
  for (const std::string& line : *openDetail) text += (text.empty() ? "" : "\r\n") + line;
  HWND box = info && info->hItemHandle ? GetAncestor(static_cast<HWND>(info->hItemHandle), GA_ROOT) : openOwner;
  MessageBoxW(box, wideFromUtf8(text).c_str(), wideFromUtf8(kDetailBoxCaption).c_str(), MB_OK | MB_ICONINFORMATION);
}

int box(HWND owner, std::string_view text, std::string_view caption, UINT style, const Detail* detail) {
  const std::wstring t = wideFromUtf8(text), c = wideFromUtf8(caption);
  MSGBOXPARAMSW p{};
  p.cbSize = sizeof p;
  p.hwndOwner = owner;
  p.hInstance = GetModuleHandleW(nullptr);
  p.lpszText = t.c_str();
  p.lpszCaption = c.c_str();
  p.dwStyle = style | (owner ? MB_APPLMODAL : MB_TASKMODAL);
  p.lpfnMsgBoxCallback = showDetail;
  const Detail* before = openDetail;
  HWND ownerBefore = openOwner;
  openDetail = detail;
  openOwner = owner;
  const int answer = MessageBoxIndirectW(&p);
  openDetail = before;
  openOwner = ownerBefore;
  return answer;
}

}  // namespace

UINT messageBoxStyle(MessageIcon icon, bool question, bool withDetail) {
  return iconStyle(icon) | (question ? MB_YESNO | MB_DEFBUTTON1 : MB_OK) | (withDetail ? MB_HELP : 0);
}

void Win32Dialogs::showMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                               const Detail& detail) {
  box(owner_, text, caption, messageBoxStyle(icon, false, !detail.empty()), detail.empty() ? nullptr : &detail);
}

bool Win32Dialogs::askYesNo(std::string_view text, std::string_view caption, MessageIcon icon, const Detail& detail) {
  return box(owner_, text, caption, messageBoxStyle(icon, true, !detail.empty()), detail.empty() ? nullptr : &detail) ==
         IDYES;
}

void Win32Dialogs::setCursor(ScreenCursor cursor) {
  hourglass = cursor == ScreenCursor::HourGlass;
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(hourglass ? IDC_WAIT : IDC_ARROW)));
}

bool hourglassShown() { return hourglass; }

}  // namespace halvoris::win32
