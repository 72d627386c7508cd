#include "app/win32/main_window.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "app/win32/controls.h"
#include "app/win32/dpi.h"
#include "app/win32/painting.h"
#include "app/win32/win32_dialogs.h"
#include "common/kinds.h"
#include "common/text_win32.h"

namespace halvoris::win32 {

using namespace design;

namespace {

constexpr wchar_t kWindowClass[] = L"HalvorisFrmMain";
constexpr int kControlId = 100, kItemId = 200, kBrowseId = 300;
// Posted by the import's thread: the window's thread runs what it handed over.
constexpr UINT kWakeMessage = WM_APP + 1;

StopCause sessionCause(LPARAM lParam) { return (lParam & ENDSESSION_LOGOFF) ? StopCause::LogOff : StopCause::ShutDown; }

void registerWindowClass(HINSTANCE instance, WNDPROC windowProc) {
  static bool done = false;
  if (done) return;
  done = true;
  registerFaceClass(instance, windowProc, kWindowClass, true);
  registerControlClasses(instance);
}

}  // namespace

// Scales the far edges x + width and y + height, not the sizes, so controls that share an edge in
// the design still share it after rounding. At 192 DPI, x 10 and width 20 give left 20 and right
// 60.
RECT TFrmMain::designedRect(Control c, int dpi) {
  const Rect& d = placement(c).rect;
  return {scaled(d.x, dpi), scaled(d.y, dpi), scaled(d.x + d.width, dpi), scaled(d.y + d.height, dpi)};
}

std::string_view TFrmMain::designedCaption(Control c) { return placement(c).caption; }

// An empty chooser falls back to the system's dialog, so chooseFile can call chooser_ unchecked.
// handlers_ is built before create runs, because windowProc already receives messages while the
// window is being created.
TFrmMain::TFrmMain(TDMData& DMData, Dialogs& dialogs, Win32FileChooser chooser, bool endsApplication)
    : dialogs_(dialogs),
      chooser_(chooser ? std::move(chooser) : Win32FileChooser(chooseWithOpenFileDialog)),
      endsApplication_(endsApplication),
      handlers_(*this, DMData, dialogs) {
  create();
  handlers_.FormCreate();
}

// Clearing endsApplication_ first keeps WM_DESTROY from posting a quit message when the object is
// merely discarded. The font goes last, after the controls that use it.
TFrmMain::~TFrmMain() {
  endsApplication_ = false;
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
}

void TFrmMain::create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  registerWindowClass(instance, &TFrmMain::windowProc);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_CONTROLPARENT;
  // Passing `this` lets windowProc find the object at WM_NCCREATE. The size is provisional:
  // applyDpi sets the real one once the monitor's DPI is known.
  hwnd_ = CreateWindowExW(exStyle, kWindowClass, L"", style, CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth, kClientHeight,
                          nullptr, nullptr, instance, this);
  if (!hwnd_) throw std::runtime_error("The main window cannot be created");
  // Neither sized nor maximised: the system menu offers neither.
  if (HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
  }

  // kCreationOrder has to give a parent before its children, since the parent's handle is read
  // from controls_ here.
  for (Control c : kCreationOrder) {
    const Placement& d = placement(c);
    HWND parent = d.onWindow ? hwnd_ : controls_[d.parent];
    const std::wstring caption = wideFromUtf8(d.caption);
    const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId + c));
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    // Every control is placed and sized later, at the monitor's DPI.
    auto create = [&](DWORD ex, const wchar_t* cls, const std::wstring& text, DWORD style) {
      return CreateWindowExW(ex, cls, text.c_str(), style, 0, 0, 0, 0, parent, id, instance, nullptr);
    };
    HWND h = nullptr;
    switch (c) {
      case Panel1:
      case Panel2:
      case Panel3:
        // WS_EX_CONTROLPARENT lets IsDialogMessageW step into the container; without it Tab would
        // pass over the controls inside.
        h = create(WS_EX_CONTROLPARENT, kPanelClass, L"", child | WS_CLIPCHILDREN);
        break;
      case GroupBox1:
      case GroupBox2:
      case RdGp_CorpType:
        h = create(WS_EX_CONTROLPARENT, L"BUTTON", caption, child | BS_GROUPBOX);
        // A button reports clicks to its own parent. For the radio items that is this box, not the
        // main window, hence the forwarding.
        forwardNotifications(h);
        break;
      case Label2:
      case Label6:
        h = create(0, L"STATIC", caption, child | SS_LEFT | SS_NOPREFIX);
        break;
      case DBFilename:
      case FnE_Dat: {
        // WS_CLIPCHILDREN keeps the edit from painting over its browse button, which is its child
        // window.
        h = create(WS_EX_CLIENTEDGE, L"EDIT", L"", child | WS_TABSTOP | WS_CLIPCHILDREN | ES_AUTOHSCROLL);
        forwardNotifications(h);
        const int which = c == DBFilename ? 0 : 1;
        browse_[which] =
            CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_OWNERDRAW, 0, 0, 0, 0, h,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBrowseId + which)), instance, nullptr);
        break;
      }
      case ProgressBar:
        h = create(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_CLIPSIBLINGS);
        SendMessageW(h, PBM_SETRANGE32, 1, 100);
        SendMessageW(h, PBM_SETSTEP, 1, 0);
        SendMessageW(h, PBM_SETPOS, 1, 0);
        break;
      case btnTestConnect:
      case btnOK:
      case btnCancel:
        h = create(0, L"BUTTON", caption, child | WS_TABSTOP | BS_PUSHBUTTON);
        break;
      case kControlCount:
        break;
    }
    controls_[c] = h;
  }
  int i = 0;
  for (Kind k : allKinds()) {
    // items_ has five places, so allKinds must give no more, and its order fixes the meaning of
    // selected_. WS_GROUP on the first item alone makes them one group for the arrow keys and for
    // the automatic unchecking.
    items_[i] = CreateWindowExW(0, L"BUTTON", wideFromUtf8(kindCaption(k)).c_str(),
                                WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0), 0, 0, 0, 0,
                                controls_[RdGp_CorpType], reinterpret_cast<HMENU>(static_cast<INT_PTR>(kItemId + i)),
                                instance, nullptr);
    ++i;
  }
  setItemIndex(0);  // the designed selection
  applyDpi(dpiOfWindow(hwnd_));
}

SIZE TFrmMain::textExtent(HWND control) const {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
  HDC dc = GetDC(control);
  HGDIOBJ before = SelectObject(dc, font_);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, before);
  ReleaseDC(control, dc);
  return size;
}

// Runs at creation and on each DPI change. The order matters: font_ is replaced first because
// textExtent and arrangeItems measure with it, then the controls are moved, then what depends on
// their client size (browse buttons and radio items), then the frame. Nothing is redrawn until the
// InvalidateRect at the end.
void TFrmMain::applyDpi(int dpi) {
  dpi_ = dpi;
  HFONT old = font_;
  font_ = designedFont(dpi);
  auto setFont = [&](HWND h) { SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE); };
  for (int c = 0; c < kControlCount; ++c) {
    RECT r = designedRect(static_cast<Control>(c), dpi);
    // The labels size themselves to their caption in the font the system gives (a face other than
    // the designed one may draw wider), never below the design.
    if (c == Label2 || c == Label6) {
      const SIZE text = textExtent(controls_[c]);
      r.right = std::max(r.right, r.left + text.cx);
      r.bottom = std::max(r.bottom, r.top + text.cy);
    }
    MoveWindow(controls_[c], r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    setFont(controls_[c]);
  }
  for (HWND h : items_) setFont(h);
  // The browse button sits inside the edit's frame at its right end, as wide as the edit is high.
  for (int i = 0; i < 2; ++i) {
    HWND e = controls_[i == 0 ? DBFilename : FnE_Dat];
    RECT client;
    GetClientRect(e, &client);
    // With a client area of 200 by 17, the button is 17 by 17 at x 183, and the right margin of 18
    // keeps the text one pixel clear of it.
    const int side = client.bottom;
    MoveWindow(browse_[i], client.right - side, 0, side, side, FALSE);
    SendMessageW(e, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, side + 1));
  }
  arrangeItems();
  const int width = scaled(kClientWidth, dpi), height = scaled(kClientHeight, dpi);
  const RECT frame = windowRectForClient(width, height, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)),
                                         static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)), dpi);
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Where the frame drawn differs from the one reckoned (a system that draws frames at its own
  // DPI), the client area still gets its designed size.
  RECT outer, client;
  GetWindowRect(hwnd_, &outer);
  GetClientRect(hwnd_, &client);
  // The difference is added to the outer size: if 400 is wanted and an outer width of 410 yields a
  // client width of 396, the window becomes 414 wide. An excess is taken off the same way.
  if (client.right != width || client.bottom != height)
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left + width - client.right,
                 outer.bottom - outer.top + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Controls keep the handle from WM_SETFONT, not a copy, so the old font may go only after all of
  // them have the new one.
  if (old) DeleteObject(old);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void TFrmMain::arrangeItems() {
  HWND group = controls_[RdGp_CorpType];
  RECT r;
  GetClientRect(group, &r);
  HDC dc = GetDC(group);
  HGDIOBJ before = SelectObject(dc, font_);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, before);
  ReleaseDC(group, dc);
  const int count = static_cast<int>(std::size(items_));
  for (int i = 0; i < count; ++i) {
    const Rect item = radioItemRect(i, count, kCorpTypeColumns, r.right, r.bottom, tm.tmHeight, dpi_);
    MoveWindow(items_[i], item.x, item.y, item.width, item.height, FALSE);
  }
}

void TFrmMain::show(int showCommand) {
  // In the middle of the primary screen, frame included.
  RECT w;
  GetWindowRect(hwnd_, &w);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  SetWindowPos(hwnd_, nullptr, (screenWidth - (w.right - w.left)) / 2, (screenHeight - (w.bottom - w.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  SetForegroundWindow(hwnd_);
  SetFocus(controls_[DBFilename]);
}

// Messages for windows other than this one and its descendants, such as a message box, are left to
// the caller. Esc counts as handled even while btnCancel is disabled, so it goes no further.
bool TFrmMain::preTranslate(MSG& msg) {
  if (!IsWindow(hwnd_) || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
    // btnCancel is the window's cancel button.
    if (IsWindowEnabled(controls_[btnCancel])) SendMessageW(controls_[btnCancel], BM_CLICK, 0, 0);
    return true;
  }
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    HWND focus = GetFocus();
    for (Control b : {btnTestConnect, btnOK, btnCancel})
      if (focus == controls_[b]) {
        if (IsWindowEnabled(focus)) SendMessageW(focus, BM_CLICK, 0, 0);
        return true;
      }
  }
  // IsDialogMessageW translates and dispatches what it handles, so a caller must not dispatch a
  // message again after true.
  return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

bool TFrmMain::pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that waits for it
      return false;
    }
    if (!preTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

void TFrmMain::wake() { PostMessageW(hwnd_, kWakeMessage, 0, 0); }

void TFrmMain::processMessagesUntil(const std::function<bool()>& done) {
  while (!done()) {
    const bool quitting = !pump();
    if (done()) return;
    // A pending quit wakes every wait at once: then look again a little later.
    MsgWaitForMultipleObjectsEx(0, nullptr, quitting ? 20 : INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

LRESULT CALLBACK TFrmMain::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TFrmMain*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    // handle works with hwnd_, and messages arrive before CreateWindowExW has returned the handle
    // to create.
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TFrmMain*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  // The last stop for an error: it must not cross the system's frames.
  LRESULT result = 0;
  // Stays true when handle does not finish; the message then gets the system's default treatment.
  // That call uses the parameter hwnd, since WM_NCDESTROY may have cleared hwnd_ by then.
  bool failed = true;
  runHandler(self->dialogs_, [&] {
    result = self->handle(message, wParam, lParam);
    failed = false;
  });
  return failed ? DefWindowProcW(hwnd, message, wParam, lParam) : result;
}

LRESULT TFrmMain::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      command(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlID == kBrowseId || item.CtlID == kBrowseId + 1) {
        drawBrowseButton(item, dpi_);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(faceBrush(reinterpret_cast<HDC>(wParam)));
    case WM_SETCURSOR:
      if (hourglassShown()) {
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // The focus comes back where it was when the window is active again (after a box).
      if (LOWORD(wParam) == WA_INACTIVE) {
        focusWhenInactive_ = GetFocus();
      } else if (focusWhenInactive_ && IsWindow(focusWhenInactive_) && IsWindowEnabled(focusWhenInactive_)) {
        SetFocus(focusWhenInactive_);
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      applyDpi(HIWORD(wParam));
      SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      if (handlers_.closeQuery()) DestroyWindow(hwnd_);
      return 0;
    case kWakeMessage:
      handlers_.runPosted();
      return 0;
    case WM_QUERYENDSESSION:
      // Log-off or shut-down cancels a running import without asking; the session may end.
      handlers_.sessionEnding(sessionCause(lParam));
      return TRUE;
    case WM_ENDSESSION:
      // The process ends once this returns: not before the run has rolled back.
      if (wParam) handlers_.sessionEnds(sessionCause(lParam));
      return 0;
    case WM_DESTROY:
      if (endsApplication_) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      HWND h = hwnd_;
      SetWindowLongPtrW(h, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      return DefWindowProcW(h, message, wParam, lParam);
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void TFrmMain::command(int id, int code) {
  if (code != BN_CLICKED) return;
  if (id >= kItemId && id < kItemId + Kind::kCount) {
    // Clicking the selected item again changes nothing and reports no click.
    const int index = id - kItemId;
    if (index == selected_) return;
    selected_ = index;
    moveTabStop();
    handlers_.RdGp_CorpTypeClick();
    return;
  }
  if (id == kBrowseId) return handlers_.browseClicked(FileEdit::DBFilename);
  if (id == kBrowseId + 1) return handlers_.browseClicked(FileEdit::FnE_Dat);
  switch (id - kControlId) {
    case btnTestConnect:
      return handlers_.btnTestConnectClick();
    case btnOK:
      return handlers_.btnOKClick();
    case btnCancel:
      return handlers_.btnCancelClick();
    default:
      return;
  }
}

void TFrmMain::moveTabStop() {
  // The radio group is one stop of the tab order: its selected item, else its first.
  for (int i = 0; i < Kind::kCount; ++i) {
    LONG_PTR style = GetWindowLongPtrW(items_[i], GWL_STYLE);
    const bool stop = i == (selected_ >= 0 ? selected_ : 0);
    style = stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrW(items_[i], GWL_STYLE, style);
  }
}

void TFrmMain::setCaption(std::string_view text) { SetWindowTextW(hwnd_, wideFromUtf8(text).c_str()); }

void TFrmMain::setItemIndex(int index) {
  selected_ = index >= 0 && index < Kind::kCount ? index : -1;
  for (int i = 0; i < Kind::kCount; ++i)
    SendMessageW(items_[i], BM_SETCHECK, i == selected_ ? BST_CHECKED : BST_UNCHECKED, 0);
  moveTabStop();
}

std::string TFrmMain::text(FileEdit e) const {
  HWND h = edit(e);
  std::wstring buffer(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  const int n = GetWindowTextW(h, buffer.data(), static_cast<int>(buffer.size()));
  buffer.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return ansiFromWide(buffer);
}

void TFrmMain::setText(FileEdit e, const std::string& text) { SetWindowTextW(edit(e), wideFromAnsi(text).c_str()); }

void TFrmMain::setFocus(FileEdit e) { SetFocus(edit(e)); }

void TFrmMain::setEnabled(FormControl control, bool enabled) {
  // Indexed by the value of FormControl, so the order here must follow that enumeration.
  static constexpr Control kControls[] = {Panel1, Panel2, Panel3, btnTestConnect, btnOK, btnCancel};
  HWND h = controls_[kControls[static_cast<int>(control)]];
  HWND focus = GetFocus();
  if (!enabled && focus && (focus == h || IsChild(h, focus))) {
    // A control out of use keeps no focus: the window takes it (Esc still reaches btnCancel) and
    // gives it back when the control is in use again.
    focusBeforeLock_ = focus;
    SetFocus(hwnd_);
  }
  EnableWindow(h, enabled);
  // The focus is handed back only if the window itself still holds it; a control the user has
  // moved to in the meantime keeps it. This comes after EnableWindow, when the control can take
  // the focus again.
  if (enabled && focusBeforeLock_ && (focusBeforeLock_ == h || IsChild(h, focusBeforeLock_)) && GetFocus() == hwnd_) {
    SetFocus(focusBeforeLock_);
    focusBeforeLock_ = nullptr;
  }
  // The browse buttons show that their panel is out of use.
  for (HWND b : browse_)
    if (IsChild(h, b)) InvalidateRect(b, nullptr, FALSE);
}

void TFrmMain::setProgressVisible(bool visible) { ShowWindow(controls_[ProgressBar], visible ? SW_SHOWNA : SW_HIDE); }

// The system's bar keeps its position inside its range: 0 puts it at the minimum, empty.
void TFrmMain::resetProgress() { SendMessageW(controls_[ProgressBar], PBM_SETPOS, 0, 0); }
void TFrmMain::setProgressMax(int max) { SendMessageW(controls_[ProgressBar], PBM_SETRANGE32, 1, max); }
void TFrmMain::setProgressPosition(int position) {
  SendMessageW(controls_[ProgressBar], PBM_SETPOS, static_cast<WPARAM>(position), 0);
}
int TFrmMain::progressPosition() const {
  return static_cast<int>(SendMessageW(controls_[ProgressBar], PBM_GETPOS, 0, 0));
}

void TFrmMain::resetInputMethods() {
  // The default input context: focusing an edit neither switches nor opens an input method.
  for (Control c : {DBFilename, FnE_Dat}) ImmAssociateContextEx(controls_[c], nullptr, IACE_DEFAULT);
}

// SendMessageW returns only after WM_CLOSE has been handled, so when closeQuery agrees the window
// is already destroyed on return.
void TFrmMain::requestClose() {
  if (IsWindow(hwnd_)) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

std::string TFrmMain::chooseFile(const FileDialogRequest& r) {
  // The title and filter arrive as UTF-8, while the folder and the returned path use the ANSI form
  // of text and setText.
  return ansiFromWide(chooser_({hwnd_, wideFromUtf8(r.title), openFileFilter(r.filter), wideFromAnsi(r.folder)}));
}

int runMessageLoop(TFrmMain& FrmMain) {
  MSG msg;
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    // GetMessageW gives -1 on an error; treating it as a message would dispatch an msg that was
    // never filled.
    if (got == -1) return 1;
    if (!FrmMain.preTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace halvoris::win32
