/*
 * Builds the main window straight on the Win32 API from a table of positions at 96 DPI and passes
 * user actions to handlers_. Notifications climb from the controls through panels, group boxes and
 * edits, which forward them to the main window; windowProc finds the object, handle() sorts the
 * message and command() picks the handler. create() makes every control with size zero, and
 * applyDpi() then places all of them, again whenever the DPI changes. Messages must pass
 * preTranslate() before dispatch, in runMessageLoop() as in pump(), or Esc, Enter and Tab lose
 * their meaning.
 */
#ifdef _WIN32

#include "app/main_win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <imm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "app/browse_glyph.xpm"
#include "app/dialogs_win32.h"
#include "common/kinds.h"
#include "common/text_win32.h"

namespace halvoris {

namespace {

constexpr wchar_t kWindowClass[] = L"HalvorisFrmMain";
constexpr wchar_t kPanelClass[] = L"HalvorisPanel";
constexpr wchar_t kOriginalProc[] = L"HalvorisOriginalProc";
constexpr int kClientWidth = 554, kClientHeight = 385;
constexpr int kPanelBorderWidth = 2;
// Bases of three id ranges that must not overlap: a control's id is 100 plus its index, a radio
// item's 200 plus its position, a browse button's 300 or 301.
constexpr int kControlId = 100, kItemId = 200, kBrowseId = 300;
constexpr int kNoParent = -1;

// One control at 96 DPI, measured from its parent's corner. DBFilename at 120, 28 lies in
// GroupBox1 at 15, 15, which lies in Panel1 at 11, 211, so in the window it starts at 146, 254.
struct Design {
  int parent;  // a TFrmMain::Control, or kNoParent for the window
  int x, y, width, height;
  const char* caption;
};

// Indexed by TFrmMain::Control.
const Design kDesign[] = {
    {kNoParent, 11, 211, 530, 100, nullptr},                            // Panel1
    {TFrmMain::Panel1, 15, 15, 500, 70, "请选择Halvoris数据库"},        // GroupBox1
    {TFrmMain::GroupBox1, 21, 32, 96, 12, "本地数据库路径："},          // Label2
    {TFrmMain::GroupBox1, 120, 28, 360, 21, nullptr},                   // DBFilename
    {kNoParent, 11, 100, 530, 100, nullptr},                            // Panel2
    {TFrmMain::Panel2, 15, 15, 500, 70, "请选择要导入的上报数据文件"},  // GroupBox2
    {TFrmMain::GroupBox2, 21, 32, 84, 12, "上报数据文件："},            // Label6
    {kNoParent, 11, 322, 530, 15, nullptr},                             // ProgressBar
    {kNoParent, 11, 348, 103, 27, "测试连接数据库"},                    // btnTestConnect
    {kNoParent, 348, 348, 85, 27, "数据导入"},                          // btnOK
    {kNoParent, 456, 348, 85, 27, "退出"},                              // btnCancel
    {TFrmMain::GroupBox2, 120, 28, 360, 21, nullptr},                   // FnE_Dat
    {kNoParent, 11, 11, 530, 78, nullptr},                              // Panel3
    {TFrmMain::Panel3, 15, 11, 500, 53, "请选择您的企业类型"},          // RdGp_CorpType
};
// Checks the number of rows only; a row in the wrong place still compiles and gives a control
// another one's position and caption.
static_assert(std::size(kDesign) == TFrmMain::kControlCount);

// The window's children in their tab order: Panel1, Panel2, ProgressBar, btnTestConnect, btnOK,
// Panel3, btnCancel; each panel holds its group box and what is on it.
const TFrmMain::Control kCreationOrder[] = {
    TFrmMain::Panel1,    TFrmMain::GroupBox1, TFrmMain::Label2,        TFrmMain::DBFilename,  TFrmMain::Panel2,
    TFrmMain::GroupBox2, TFrmMain::Label6,    TFrmMain::FnE_Dat,       TFrmMain::ProgressBar, TFrmMain::btnTestConnect,
    TFrmMain::btnOK,     TFrmMain::Panel3,    TFrmMain::RdGp_CorpType, TFrmMain::btnCancel};
// Besides the count, the order matters: a parent has to stand before its children, because
// create() takes the parent's handle from the controls already made.
static_assert(std::size(kCreationOrder) == TFrmMain::kControlCount);

// MulDiv rounds to the nearest whole number: 11 at 120 DPI is 13.75 and becomes 14.
int scaled(int value, int dpi) { return MulDiv(value, dpi, 96); }

// Functions of newer Windows versions, looked up so that older ones still start the program.
template <typename F>
F user32Function(const char* name) {
  // Null when this Windows version lacks the function; each caller tests for that and has an older
  // way to fall back on.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// Asks for the window's own DPI first. Without that function, or when it gives 0, the device
// context's vertical DPI serves, and 96 if even that is not positive.
int dpiOfWindow(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = user32Function<GetDpiForWindowFn>("GetDpiForWindow");
  if (getDpiForWindow && hwnd) {
    if (const UINT dpi = getDpiForWindow(hwnd)) return static_cast<int>(dpi);
  }
  HDC dc = GetDC(hwnd);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(hwnd, dc);
  return dpi > 0 ? dpi : 96;
}

// Gives the outer rectangle around a client area placed at 0, 0. Its left and top are usually
// negative, so callers use the differences between the edges as the size.
RECT windowRectForClient(int width, int height, DWORD style, DWORD exStyle, int dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = user32Function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  RECT r{0, 0, width, height};
  if (!adjustForDpi || !adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return r;
}

// The negative height asks for the height of the characters rather than of the whole line cell.
// The caller owns the font and must delete it.
HFONT designedFont(int dpi) {
  // "宋体", characters 12 pixels high at 96 DPI; the system's character set so that Chinese has
  // its glyphs whatever font the name maps to.
  return CreateFontW(-scaled(12, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"宋体");
}

// Sets the text colours in the caller's device context as well, so that the background behind the
// letters matches the brush. The brush belongs to the system and must not be deleted.
HBRUSH faceBrush(HDC dc) {
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return GetSysColorBrush(COLOR_BTNFACE);
}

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

// Group boxes share the class "Button" with push buttons and radio buttons; only the type bits of
// the style tell them apart.
bool isGroupBox(HWND hwnd) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  return _wcsicmp(name, L"Button") == 0 && (GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// Stands in front of the window procedure of group boxes and of the two edits, and passes on to
// the original whatever it does not answer itself.
LRESULT CALLBACK containerSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto original = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kOriginalProc));
  // lParam is zero for a command that comes from no control; such a message is left to the
  // original procedure.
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
    // The original procedure is asked first and only its "transparent" answer is replaced, so any
    // other hit result stays as it was.
    const LRESULT hit = CallWindowProcW(original, hwnd, message, wParam, lParam);
    return hit == HTTRANSPARENT ? HTCLIENT : hit;
  }
  // An edit draws through its parent's clipping (its class has CS_PARENTDC), over the browse
  // button that sits inside it: the button draws itself again afterwards.
  if ((message == WM_PAINT || message == WM_ERASEBKGND) && GetWindow(hwnd, GW_CHILD) && !isGroupBox(hwnd)) {
    // The order counts: the edit paints first, then each child is redrawn at once, or the edit's
    // background would stay on top of the button.
    const LRESULT result = CallWindowProcW(original, hwnd, message, wParam, lParam);
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return result;
  }
  // The last message a window gets. The original procedure is put back and the property removed,
  // while the local copy in `original` still serves the call below.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(hwnd, kOriginalProc);
  }
  return CallWindowProcW(original, hwnd, message, wParam, lParam);
}

// Call it once per window. A second call would store containerSubclass as its own original, and
// the first message passed on would then recurse without end.
void forwardNotifications(HWND hwnd) {
  const LONG_PTR original = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&containerSubclass));
  SetPropW(hwnd, kOriginalProc, reinterpret_cast<HANDLE>(original));
}

// A panel: a raised outer bevel, the border, and a lowered inner bevel.
LRESULT CALLBACK panelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A panel is a parent too, so the messages of controls lying directly on it, or passed up by a
  // group box, take the same road to the main window.
  if (forwarded(message) && lParam) return SendMessageW(GetAncestor(hwnd, GA_ROOT), message, wParam, lParam);
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
    // One pixel for the outer bevel plus the scaled border: 3 at 96 DPI, 4 at 144.
    const int in = 1 + scaled(kPanelBorderWidth, dpiOfWindow(hwnd));
    InflateRect(&r, -in, -in);
    DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Registers both window classes once per process. The window procedure of the first call stays in
// force; the argument of later calls is ignored.
void registerClasses(HINSTANCE instance, WNDPROC windowProc) {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEXW main{};
  main.cbSize = sizeof main;
  main.lpfnWndProc = windowProc;
  main.hInstance = instance;
  main.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  main.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
  main.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A system colour used as a class brush has to be given as its index plus one.
  main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  main.lpszClassName = kWindowClass;
  RegisterClassExW(&main);

  WNDCLASSEXW panel{};
  panel.cbSize = sizeof panel;
  panel.lpfnWndProc = panelProc;
  panel.hInstance = instance;
  panel.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  panel.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  panel.lpszClassName = kPanelClass;
  RegisterClassExW(&panel);

  INITCOMMONCONTROLSEX cc{sizeof cc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&cc);
}

// The pixels of the browse glyph: a colour per pixel, or -1 where it is transparent.
struct Glyph {
  int width = 0, height = 0;
  std::vector<long> pixels;
};

// Reads the XPM text in its standard layout: a header with the sizes, one line per colour, then
// one line per pixel row. It is decoded on the first call and kept. Only the first character of a
// colour line is its key, so the picture must use one character per pixel.
const Glyph& browseGlyph() {
  static const Glyph glyph = [] {
    Glyph g;
    int colours = 0, perPixel = 0;
    std::sscanf(browse_glyph_xpm[0], "%d %d %d %d", &g.width, &g.height, &colours, &perPixel);
    std::vector<std::pair<char, long>> table;
    for (int i = 1; i <= colours; ++i) {
      const char* line = browse_glyph_xpm[i];
      const char* hash = std::strchr(line, '#');
      // The digits after '#' are read as one hexadecimal number, red in the highest byte:
      // "#FF8000" becomes 0xFF8000. A colour line without '#' means transparent.
      table.emplace_back(line[0], hash ? std::strtol(hash + 1, nullptr, 16) : -1);
    }
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        // The pixel rows start after the header line and the colour lines.
        const char key = browse_glyph_xpm[1 + colours + y][x];
        long colour = -1;
        for (const auto& [k, c] : table)
          if (k == key) colour = c;
        // Pixels are stored row by row, so pixel x, y is found at y * width + x.
        g.pixels.push_back(colour);
      }
    return g;
  }();
  return glyph;
}

}  // namespace

// Turns the parts between bars into the list the open dialog wants, where each part ends in a null
// and one more null ends the list. "A|*.a" becomes A, null, *.a, null, null. An empty filter gives
// two nulls.
std::wstring openFileFilter(std::string_view pipeFilter) {
  std::wstring filter;
  std::size_t start = 0;
  while (start <= pipeFilter.size()) {
    const std::size_t bar = pipeFilter.find('|', start);
    // With no further bar, npos as the length takes the rest of the text.
    const std::string_view part = pipeFilter.substr(start, bar == std::string_view::npos ? bar : bar - start);
    filter += wideFromUtf8(part);
    filter += L'\0';
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  filter += L'\0';
  return filter;
}

std::wstring chooseWithOpenFileDialog(const Win32FileDialogRequest& r) {
  // All nulls, so the dialog opens with an empty file name; the size leaves room for long paths.
  std::wstring file(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = r.owner;
  ofn.lpstrFilter = r.filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = r.folder.empty() ? nullptr : r.folder.c_str();
  ofn.lpstrTitle = r.title.c_str();
  // OFN_NOCHANGEDIR keeps browsing from changing the process's current folder, on which relative
  // paths depend.
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  // Cancelling and a failed dialog look the same to the caller: an empty path.
  if (!GetOpenFileNameW(&ofn)) return {};
  // Cuts the buffer at the terminating null; otherwise the path would carry thousands of nulls.
  file.resize(wcslen(file.c_str()));
  return file;
}

// Scales the edges, not the sizes, so that controls sharing an edge in the design still share it
// after rounding. Panel1 at 120 DPI runs from 14 to 676, which is 662 wide, while scaling its
// width of 530 alone would give 663.
RECT TFrmMain::designedRect(Control c, int dpi) {
  const Design& d = kDesign[c];
  return {scaled(d.x, dpi), scaled(d.y, dpi), scaled(d.x + d.width, dpi), scaled(d.y + d.height, dpi)};
}

// A missing caption becomes an empty text, since a string_view must not be built from a null
// pointer.
std::string_view TFrmMain::designedCaption(Control c) { return kDesign[c].caption ? kDesign[c].caption : ""; }

TFrmMain::TFrmMain(TDMData& DMData, Dialogs& dialogs, Win32FileChooser chooser, bool endsApplication)
    : dialogs_(dialogs),
      chooser_(chooser ? std::move(chooser) : Win32FileChooser(chooseWithOpenFileDialog)),
      endsApplication_(endsApplication),
      handlers_(*this, DMData, dialogs) {
  // The controls have to exist before created() runs, because the handlers work on them.
  create();
  handlers_.created();
}

TFrmMain::~TFrmMain() {
  // Cleared first, so that destroying the window here posts no quit message to a loop that may
  // belong to someone else.
  endsApplication_ = false;
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  // After the window, whose controls were drawing with this font until then.
  if (font_) DeleteObject(font_);
}

void TFrmMain::create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  registerClasses(instance, &TFrmMain::windowProc);
  // No sizing border and no maximise box: the client area keeps its designed size. WS_CLIPCHILDREN
  // keeps the window's background off its controls.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  // Lets the dialog navigation in preTranslate() descend through the containers to the controls
  // inside; the panels and group boxes carry the same flag.
  const DWORD exStyle = WS_EX_CONTROLPARENT;
  // `this` travels in the creation data to windowProc, which fills hwnd_ during this very call.
  hwnd_ = CreateWindowExW(exStyle, kWindowClass, L"", style, CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth, kClientHeight,
                          nullptr, nullptr, instance, this);
  if (!hwnd_) throw std::runtime_error("The main window cannot be created");
  // Neither sized nor maximised: the system menu offers neither.
  if (HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
  }

  for (Control c : kCreationOrder) {
    const Design& d = kDesign[c];
    HWND parent = d.parent == kNoParent ? hwnd_ : controls_[d.parent];
    const std::wstring caption = d.caption ? wideFromUtf8(d.caption) : std::wstring();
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
        h = create(WS_EX_CONTROLPARENT, kPanelClass, L"", child | WS_CLIPCHILDREN);
        break;
      case GroupBox1:
      case GroupBox2:
      case RdGp_CorpType:
        h = create(WS_EX_CONTROLPARENT, L"BUTTON", caption, child | BS_GROUPBOX);
        // Needed because a button-class window does not pass its children's notifications on by
        // itself.
        forwardNotifications(h);
        break;
      case Label2:
      case Label6:
        h = create(0, L"STATIC", caption, child | SS_LEFT | SS_NOPREFIX);
        break;
      case DBFilename:
      case FnE_Dat: {
        h = create(WS_EX_CLIENTEDGE, L"EDIT", L"", child | WS_TABSTOP | WS_CLIPCHILDREN | ES_AUTOHSCROLL);
        // The browse button made next is a child of the edit, so its clicks and drawing requests
        // arrive at the edit and have to be sent on from there.
        forwardNotifications(h);
        const int which = c == DBFilename ? 0 : 1;
        browse_[which] =
            CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_OWNERDRAW, 0, 0, 0, 0, h,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBrowseId + which)), instance, nullptr);
        break;
      }
      case ProgressBar:
        // Created without WS_VISIBLE: the bar stays hidden until setProgressVisible(true).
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
    // WS_GROUP on the first item opens the group that the others join; within it the system clears
    // the old mark when another item is clicked.
    items_[i] = CreateWindowExW(0, L"BUTTON", wideFromUtf8(kindCaption(k)).c_str(),
                                WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0), 0, 0, 0, 0,
                                controls_[RdGp_CorpType], reinterpret_cast<HMENU>(static_cast<INT_PTR>(kItemId + i)),
                                instance, nullptr);
    ++i;
  }
  // Sets the marks without going through command(), so no click is reported while the window is
  // being built.
  setItemIndex(0);  // the designed selection
  // Up to here every control has size zero; this call gives them their places, sizes and font.
  applyDpi(dpiOfWindow(hwnd_));
}

// Measures the caption with font_ chosen explicitly, because applyDpi() calls this before the
// control has been given the new font.
SIZE TFrmMain::textExtent(HWND control) const {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // Shortened to the characters really copied, which drops the terminating null from the
  // measurement.
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
  HDC dc = GetDC(control);
  HGDIOBJ before = SelectObject(dc, font_);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The former font goes back before the context is released; a font still selected somewhere must
  // not be deleted.
  SelectObject(dc, before);
  ReleaseDC(control, dc);
  return size;
}

// Gives all controls and the window the sizes and font for one DPI. Used at creation and on each
// DPI change, so it works from the design alone and never from the current sizes, which would pile
// up rounding errors.
void TFrmMain::applyDpi(int dpi) {
  dpi_ = dpi;
  // Kept alive until every control has received the new font; it is deleted near the end.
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
    // Moved without repainting; the InvalidateRect at the end draws everything once.
    MoveWindow(controls_[c], r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    setFont(controls_[c]);
  }
  for (HWND h : items_) setFont(h);
  // The browse button sits inside the edit's frame at its right end, as wide as the edit is high.
  for (int i = 0; i < 2; ++i) {
    HWND e = controls_[i == 0 ? DBFilename : FnE_Dat];
    RECT client;
    GetClientRect(e, &client);
    // A client rectangle starts at 0, 0, so its bottom is the height. The edit has to be moved
    // first for this to be the new one.
    const int side = client.bottom;
    MoveWindow(browse_[i], client.right - side, 0, side, side, FALSE);
    // Keeps typed text from running under the button, with one pixel to spare. The right margin is
    // in the high word.
    SendMessageW(e, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, side + 1));
  }
  // Comes after the group box has its new size, from which the items' places are worked out.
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
  // Adds what the client area lacks to the outer size: with 554 wanted, 550 found and an outer
  // width of 560, the window becomes 564 wide.
  if (client.right != width || client.bottom != height)
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left + width - client.right,
                 outer.bottom - outer.top + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (old) DeleteObject(old);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void TFrmMain::arrangeItems() {
  // The classic radio group's arithmetic: columns of equal width, items below the caption line.
  HWND group = controls_[RdGp_CorpType];
  RECT r;
  GetClientRect(group, &r);
  HDC dc = GetDC(group);
  HGDIOBJ before = SelectObject(dc, font_);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, before);
  ReleaseDC(group, dc);
  const int columns = 5, count = 5;
  const int perColumn = (count + columns - 1) / columns;
  // At 96 DPI the group is 500 wide, which gives (500 - 10) / 5 = 98 for each column. The items
  // start at 8, 106, 204, 302 and 400, and the last ends at 498.
  const int width = (r.right - scaled(10, dpi_)) / columns;
  const int room = r.bottom - tm.tmHeight - scaled(5, dpi_);
  const int height = room / perColumn;
  // Starts one pixel below the caption line and adds half of what the division into rows left
  // over. Five items in five columns make one row, so nothing is left over here.
  const int top = tm.tmHeight + 1 + (room % perColumn) / 2;
  for (int i = 0; i < count; ++i)
    MoveWindow(items_[i], (i / perColumn) * width + scaled(8, dpi_), (i % perColumn) * height + top, width, height,
               FALSE);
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
  // Set after the window is shown, so that typing goes to the database path at once.
  SetFocus(controls_[DBFilename]);
}

// True means the message is used up and must not be dispatched again. Messages of windows outside
// this one are left alone.
bool TFrmMain::preTranslate(MSG& msg) {
  if (!IsWindow(hwnd_) || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
    // btnCancel is the window's cancel button.
    if (IsWindowEnabled(controls_[btnCancel])) SendMessageW(controls_[btnCancel], BM_CLICK, 0, 0);
    // Esc is used up even when btnCancel is disabled, so it never reaches the dialog navigation
    // below.
    return true;
  }
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    // Enter presses the button that has the focus; anywhere else it falls through to the dialog
    // navigation.
    HWND focus = GetFocus();
    for (Control b : {btnTestConnect, btnOK, btnCancel})
      if (focus == controls_[b]) {
        if (IsWindowEnabled(focus)) SendMessageW(focus, BM_CLICK, 0, 0);
        return true;
      }
  }
  // Handles Tab, the arrow keys in the radio group and the like, although this window is not a
  // dialog.
  return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

// Empties the message queue without waiting. Whatever it dispatches can call handlers, so code
// that pumps must expect to be entered again.
void TFrmMain::pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PM_REMOVE has taken the quit message out of the queue; without posting it again the outer
      // loop would never end.
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that waits for it
      return;
    }
    if (!preTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

LRESULT CALLBACK TFrmMain::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The creation data carries the object. It is stored with the window so that later messages
    // find it; earlier ones find nothing and get the default treatment below.
    auto* self = static_cast<TFrmMain*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TFrmMain*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  // The last stop for an error: it must not cross the system's frames.
  LRESULT result = 0;
  // Stays true when the handler is left by an error, because the line that clears it is then
  // skipped.
  bool failed = true;
  runHandler(self->dialogs_, [&] {
    result = self->handle(message, wParam, lParam);
    failed = false;
  });
  // Uses the parameter rather than the member, since hwnd_ is already null once WM_NCDESTROY has
  // been handled.
  return failed ? DefWindowProcW(hwnd, message, wParam, lParam) : result;
}

// A case that returns has answered the message fully; one that breaks leaves it to the default
// procedure at the end.
LRESULT TFrmMain::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      command(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlID == kBrowseId || item.CtlID == kBrowseId + 1) {
        drawBrowseButton(item);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(faceBrush(reinterpret_cast<HDC>(wParam)));
    case WM_SETCURSOR:
      // Returning TRUE stops further cursor handling, which would otherwise bring back the arrow
      // as soon as the mouse moves.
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
        // Skips the default procedure, which would give the focus to the main window itself.
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      applyDpi(HIWORD(wParam));
      // Only the position is taken from the suggestion: applyDpi() has already worked out the size
      // from the design.
      SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      // The only place where a close is decided. Returning 0 either way keeps the default
      // procedure from destroying the window after a refusal.
      if (handlers_.closeQuery()) DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      if (endsApplication_) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      // The handle is copied because the member is cleared before the last default call. With both
      // links cut, no later message can reach the object, and IsWindow(hwnd_) is false in the
      // destructor.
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
  // The edits report changes and focus through WM_COMMAND as well; their codes differ from
  // BN_CLICKED and stop here.
  if (code != BN_CLICKED) return;
  if (id >= kItemId && id < kItemId + 5) {
    // Clicking the selected item again changes nothing and reports no click.
    const int index = id - kItemId;
    if (index == selected_) return;
    // Stored before the handler runs, so that the handler already meets the new selection.
    selected_ = index;
    moveTabStop();
    handlers_.corpTypeClicked();
    return;
  }
  if (id == kBrowseId) return handlers_.browseClicked(FileEdit::DBFilename);
  if (id == kBrowseId + 1) return handlers_.browseClicked(FileEdit::FnE_Dat);
  // Taking the base off the id gives back the control's index: 108 is 8, btnTestConnect.
  switch (id - kControlId) {
    case btnTestConnect:
      return handlers_.testConnectClicked();
    case btnOK:
      return handlers_.okClicked();
    case btnCancel:
      return handlers_.cancelClicked();
    default:
      return;
  }
}

void TFrmMain::drawBrowseButton(const DRAWITEMSTRUCT& item) {
  RECT r = item.rcItem;
  const bool pushed = item.itemState & ODS_SELECTED;
  const bool disabled = (item.itemState & ODS_DISABLED) || !IsWindowEnabled(GetParent(item.hwndItem));
  DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  const Glyph& g = browseGlyph();
  // The glyph at its own pixel size, times the whole factor the DPI allows.
  const int factor = std::max(1, dpi_ / 96);
  // Centres the enlarged glyph in the button; while pressed it moves one pixel right and down.
  const int left = r.left + (r.right - r.left - g.width * factor) / 2 + (pushed ? 1 : 0);
  const int top = r.top + (r.bottom - r.top - g.height * factor) / 2 + (pushed ? 1 : 0);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const long c = g.pixels[static_cast<std::size_t>(y * g.width + x)];
      if (c < 0) continue;
      // The stored number has red in its high byte, while a COLORREF has it in the low one, so the
      // parts are taken out singly: 0xFF8000 gives 255, 128, 0.
      const COLORREF colour = disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
      RECT px{left + x * factor, top + y * factor, left + (x + 1) * factor, top + (y + 1) * factor};
      HBRUSH brush = CreateSolidBrush(colour);
      FillRect(item.hDC, &px, brush);
      // Deleted within the loop, as one brush is made per visible pixel and a process may hold
      // only a limited number.
      DeleteObject(brush);
    }
}

void TFrmMain::moveTabStop() {
  // The radio group is one stop of the tab order: its selected item, else its first.
  for (int i = 0; i < 5; ++i) {
    LONG_PTR style = GetWindowLongPtrW(items_[i], GWL_STYLE);
    // With nothing selected the first item takes the stop, or Tab could not reach the group at
    // all.
    const bool stop = i == (selected_ >= 0 ? selected_ : 0);
    style = stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrW(items_[i], GWL_STYLE, style);
  }
}

void TFrmMain::setCaption(std::string_view text) { SetWindowTextW(hwnd_, wideFromUtf8(text).c_str()); }

void TFrmMain::setItemIndex(int index) {
  // Any index outside 0 to 4 clears the selection. No handler is called here; a click is reported
  // by command() alone.
  selected_ = index >= 0 && index < 5 ? index : -1;
  for (int i = 0; i < 5; ++i) SendMessageW(items_[i], BM_SETCHECK, i == selected_ ? BST_CHECKED : BST_UNCHECKED, 0);
  moveTabStop();
}

std::string TFrmMain::text(FileEdit e) const {
  HWND h = edit(e);
  std::wstring buffer(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  const int n = GetWindowTextW(h, buffer.data(), static_cast<int>(buffer.size()));
  // The length asked for beforehand may exceed what is copied, so the text is cut to the count
  // returned; a failed or empty read gives an empty text.
  buffer.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return ansiFromWide(buffer);
}

void TFrmMain::setText(FileEdit e, const std::string& text) { SetWindowTextW(edit(e), wideFromAnsi(text).c_str()); }

void TFrmMain::setFocus(FileEdit e) { SetFocus(edit(e)); }

void TFrmMain::setEnabled(FormControl control, bool enabled) {
  // Indexed by the value of FormControl, so the order here must follow that enumeration.
  static constexpr Control kControls[] = {Panel1, Panel2, Panel3, btnTestConnect, btnOK, btnCancel};
  HWND h = controls_[kControls[static_cast<int>(control)]];
  // Read before the control is disabled. When several controls are locked in turn, the first one
  // hands the focus to the window; the next ones then find it there and leave focusBeforeLock_ as
  // it is.
  HWND focus = GetFocus();
  if (!enabled && focus && (focus == h || IsChild(h, focus))) {
    // A control out of use keeps no focus: the window takes it (Esc still reaches btnCancel) and
    // gives it back when the control is in use again.
    focusBeforeLock_ = focus;
    SetFocus(hwnd_);
  }
  EnableWindow(h, enabled);
  // The focus goes back only when this control held it and the window still has it, so a focus the
  // user or a handler has moved since is not taken away.
  if (enabled && focusBeforeLock_ && (focusBeforeLock_ == h || IsChild(h, focusBeforeLock_)) && GetFocus() == hwnd_) {
    SetFocus(focusBeforeLock_);
    focusBeforeLock_ = nullptr;
  }
  // The browse buttons show that their panel is out of use.
  for (HWND b : browse_)
    if (IsChild(h, b)) InvalidateRect(b, nullptr, FALSE);
}

// SW_SHOWNA shows the bar without activating it.
void TFrmMain::setProgressVisible(bool visible) { ShowWindow(controls_[ProgressBar], visible ? SW_SHOWNA : SW_HIDE); }

// The system's bar keeps its position inside its range: 0 puts it at the minimum, empty.
void TFrmMain::resetProgress() { SendMessageW(controls_[ProgressBar], PBM_SETPOS, 0, 0); }
// The lower end stays 1, as set at creation.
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

void TFrmMain::requestClose() {
  // Sent, not posted: closeQuery() has been asked, and the window is gone if it agreed, when this
  // returns. Nothing happens once the window no longer exists.
  if (IsWindow(hwnd_)) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

std::string TFrmMain::chooseFile(const FileDialogRequest& r) {
  // The window is the dialog's owner and so takes no input while it is open. Title and filter
  // arrive as UTF-8, while the folder and the result use the ANSI code page, as text() and
  // setText() do.
  return ansiFromWide(chooser_({hwnd_, wideFromUtf8(r.title), openFileFilter(r.filter), wideFromAnsi(r.folder)}));
}

// Runs until a quit message arrives and returns its code, which is 0 when closing the main window
// posted it.
int runMessageLoop(TFrmMain& FrmMain) {
  MSG msg;
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    // GetMessageW has three outcomes: -1 for an error, which would loop forever if taken as true,
    // 0 for the quit message, and anything else for an ordinary message.
    if (got == -1) return 1;
    if (!FrmMain.preTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace halvoris

#endif
