#include "app/win32/controls.h"

#include <commctrl.h>

#include "app/win32/painting.h"

namespace halvoris::win32 {

const wchar_t kPanelClass[] = L"HalvorisPanel";

namespace {

constexpr wchar_t kOriginalProc[] = L"HalvorisOriginalProc";

// Containers send their children's notifications on to the main window, where they are answered.
bool forwarded(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      return true;
    default:
      return false;
  }
}

bool isGroupBox(HWND hwnd) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  return _wcsicmp(name, L"Button") == 0 && (GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

LRESULT CALLBACK containerSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto original = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kOriginalProc));
  if (forwarded(message) && lParam) return SendMessageW(GetAncestor(hwnd, GA_ROOT), message, wParam, lParam);
  // A group box draws its frame and caption only: what lies inside is the face colour.
  if (message == WM_ERASEBKGND && isGroupBox(hwnd)) {
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
    return 1;
  }
  // A group box lets the mouse through to what lies under it; here its children lie on it.
  if (message == WM_NCHITTEST) {
    const LRESULT hit = CallWindowProcW(original, hwnd, message, wParam, lParam);
    return hit == HTTRANSPARENT ? HTCLIENT : hit;
  }
  // An edit draws through its parent's clipping (its class has CS_PARENTDC), over the browse
  // button that sits inside it: the button draws itself again afterwards.
  if ((message == WM_PAINT || message == WM_ERASEBKGND) && GetWindow(hwnd, GW_CHILD) && !isGroupBox(hwnd)) {
    const LRESULT result = CallWindowProcW(original, hwnd, message, wParam, lParam);
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return result;
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(hwnd, kOriginalProc);
  }
  return CallWindowProcW(original, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK panelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (forwarded(message) && lParam) return SendMessageW(GetAncestor(hwnd, GA_ROOT), message, wParam, lParam);
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    paintPanel(hwnd, dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void registerFaceClass(HINSTANCE instance, WNDPROC proc, const wchar_t* name, bool withIcon) {
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = proc;
  c.hInstance = instance;
  if (withIcon) {
    c.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    c.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), 0));
  }
  c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  c.lpszClassName = name;
  RegisterClassExW(&c);
}

void registerControlClasses(HINSTANCE instance) {
  static bool done = false;
  if (done) return;
  done = true;
  registerFaceClass(instance, panelProc, kPanelClass, false);

  INITCOMMONCONTROLSEX cc{sizeof cc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&cc);
}

void forwardNotifications(HWND hwnd) {
  const LONG_PTR original = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&containerSubclass));
  SetPropW(hwnd, kOriginalProc, reinterpret_cast<HANDLE>(original));
}

HBRUSH faceBrush(HDC dc) {
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return GetSysColorBrush(COLOR_BTNFACE);
}

}  // namespace halvoris::win32
