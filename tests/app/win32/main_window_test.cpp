// The Win32 window as it is drawn and as it answers window messages: controls, positions, texts,
// the font, the window's frame, the tab order, Esc and Enter, the wiring to the handlers, the
// system's scaling, and the message boxes. Runs under Wine on an X display.

#include <gtest/gtest.h>
// clang-format off
#include <windows.h>  // before the other system headers, which need its types
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/form/form_handlers.h"
#include "app/win32/main_window.h"
#include "app/win32/win32_dialogs.h"
#include "common/kinds.h"
#include "common/native_path.h"
#include "common/text_win32.h"
#include "data/client/database.h"
#include "data/client/statement.h"
#include "testkit/demo_data.h"
#include "testkit/demo_report.h"
#include "testkit/firebird_fixture.h"
#include "testkit/platform.h"
#include "testkit/recording_dialogs.h"
#include "testkit/report_builder.h"
#include "tests/app/form/database_fixture.h"
#include "tests/app/win32/reachable.h"

namespace halvoris::test {
namespace {

using namespace win32;
using testkit::Box;
using C = TFrmMain::Control;

// Checks the Win32 window and its dialogs from outside: places, styles and texts are read back
// through the Windows API, and input goes in as messages. WindowFixture owns the data module and
// the window and keeps the editions' registry keys from passing between tests. Win32Window adds
// recorded dialogs and input helpers, and Win32DuringTheRun a database and a timer that acts in
// the middle of an import. Where real message boxes come up, another thread reads and answers
// them, because a modal box holds up the thread that opened it. Win32Program runs the finished
// program in processes of its own.
std::wstring windowText(HWND h) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return text;
}
std::string utf8Text(HWND h) { return utf8FromWide(windowText(h)); }

// A rectangle: left, top, right, bottom.
struct Rect {
  int left, top, right, bottom;
  friend bool operator==(const Rect&, const Rect&) = default;
  // Printed as left, top, width x height, although right and bottom are stored: {11, 11, 541, 89}
  // appears as {11, 11, 530 x 78}.
  friend std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right - r.left << " x " << r.bottom - r.top << "}";
  }
};

// A control's rectangle in its parent's client area.
Rect placed(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  // The RECT goes in as two points, its corners, so both move from screen coordinates to those of
  // the parent.
  MapWindowPoints(HWND_DESKTOP, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right, r.bottom};
}

// The registry of the editions, HKCU\SOFTWARE\MORV: removed before and after each test.
void clearEditions() { RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\MORV"); }
void setEdition(std::string_view key, std::string_view name, std::string_view value) {
  HKEY h;
  const std::wstring path = L"SOFTWARE\\MORV\\" + wideFromUtf8(key);
  // The key is made if it is missing. A failed ASSERT leaves this helper, not the test that called
  // it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  const std::wstring n = wideFromUtf8(name), v = wideFromAnsi(value);
  // The size is in bytes and takes in the closing zero, as REG_SZ wants it: a value of three
  // characters is stored with 8 bytes.
  RegSetValueExW(h, n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                 static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
}
bool editionKeyExists(std::string_view key) {
  HKEY h;
  const std::wstring path = L"SOFTWARE\\MORV\\" + wideFromUtf8(key);
  // Opening, unlike creating, leaves the registry as it is, so asking can't make the answer true.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// A window and its data module of the test's own: the window goes first, and no edition's settings
// stay from one test to the next.
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override { clearEditions(); }
  void TearDown() override {
    w.reset();
    dm.reset();
    clearEditions();
  }

  // Empty until a test opens its window, so the registry can be prepared first. Declared before w,
  // because the window is built on *dm and has to be destroyed before it.
  std::optional<TDMData> dm;
  std::unique_ptr<TFrmMain> w;
};

class Win32Window : public WindowFixture {
 protected:
  void open() {
    dm.emplace();
    // The chooser stands in for the system's file dialog: it notes each request and gives back
    // whatever the test last put into chosen. An empty path is what the real dialog gives when it
    // is cancelled.
    w = std::make_unique<TFrmMain>(
        *dm, dialogs,
        [this](const Win32FileDialogRequest& r) {
          requests.push_back(r);
          return chosen;
        },
        false);
  }
  void showWindow() {
    w->show();
    w->pump();
  }
  HWND c(C control) const { return w->control(control); }
  // A click of the mouse, where the user could make it.
  void click(HWND h) {
    // BM_CLICK is a plain message that doesn't ask whether a user could get at the button, so that
    // is checked here. For a control out of reach nothing is sent, and the pump still runs.
    if (reachable(h)) SendMessageW(h, BM_CLICK, 0, 0);
    w->pump();
  }
  // A key pressed where the focus is, through the program's message loop.
  void press(WPARAM key) {
    // The message is built by hand and never enters the queue, so the steps of the message loop
    // are repeated here. preTranslate has the first look, and a key it takes, such as Tab in the
    // tab order test, must not be dispatched a second time. The target is whatever has the focus
    // at this moment.
    MSG down{GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
    if (!w->preTranslate(down)) {
      TranslateMessage(&down);
      DispatchMessageW(&down);
    }
    w->pump();
  }

  testkit::RecordingDialogs dialogs;
  std::vector<Win32FileDialogRequest> requests;
  std::wstring chosen;
};

struct ControlCase {
  C control;
  const char* name;
  int parent;  // a control, or -1 for the window
  Rect rect;   // at 96 DPI
  const char* caption;
};
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class Win32Control : public Win32Window, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Win32Control, SitsWhereDesignedWithItsCaption) {
  open();
  // The designed rectangles hold at 96 DPI; at another scale the comparisons below would mean
  // nothing, so the test stops here.
  ASSERT_EQ(w->dpi(), 96);
  const ControlCase& k = GetParam();
  HWND h = c(k.control);
  ASSERT_TRUE(IsWindow(h));
  EXPECT_EQ(GetParent(h), k.parent < 0 ? w->handle() : c(static_cast<C>(k.parent)));
  if (k.control == C::Label2 || k.control == C::Label6) {
    // A label sizes itself to its caption's line: designed in place and width, at least as tall.
    Rect r = placed(h);
    // The lower edge is checked as a minimum and then replaced by the designed one, so that the
    // comparison after it covers the other three edges. For Label2, designed to end at 44, a
    // bottom of 48 passes and one of 43 fails.
    EXPECT_GE(r.bottom, k.rect.bottom) << r;
    r.bottom = k.rect.bottom;
    EXPECT_EQ(r, k.rect);
  } else {
    EXPECT_EQ(placed(h), k.rect);
  }
  // A null caption, as the panels and the progress bar have, leaves out the text and the font. An
  // empty one is a real expectation: the edits must start without text.
  if (k.caption) {
    EXPECT_EQ(utf8Text(h), k.caption);
  }
  if (k.caption) {
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), w->font());
  }
}

// Each rectangle is relative to the parent named in its row, so moving a panel leaves the rows of
// its children as they are. The control's name becomes part of the test's name, which lets one
// case be run alone; names must therefore differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Design, Win32Control,
    ::testing::Values(
        ControlCase{C::Panel3, "Panel3", -1, {11, 11, 541, 89}, nullptr},
        ControlCase{C::RdGp_CorpType, "RdGp_CorpType", C::Panel3, {15, 11, 515, 64}, "请选择您的企业类型"},
        ControlCase{C::Panel2, "Panel2", -1, {11, 100, 541, 200}, nullptr},
        ControlCase{C::GroupBox2, "GroupBox2", C::Panel2, {15, 15, 515, 85}, "请选择要导入的上报数据文件"},
        ControlCase{C::Label6, "Label6", C::GroupBox2, {21, 32, 105, 44}, "上报数据文件："},
        ControlCase{C::FnE_Dat, "FnE_Dat", C::GroupBox2, {120, 28, 480, 49}, ""},
        ControlCase{C::Panel1, "Panel1", -1, {11, 211, 541, 311}, nullptr},
        ControlCase{C::GroupBox1, "GroupBox1", C::Panel1, {15, 15, 515, 85}, "请选择Halvoris数据库"},
        ControlCase{C::Label2, "Label2", C::GroupBox1, {21, 32, 117, 44}, "本地数据库路径："},
        ControlCase{C::DBFilename, "DBFilename", C::GroupBox1, {120, 28, 480, 49}, ""},
        ControlCase{C::ProgressBar, "ProgressBar", -1, {11, 322, 541, 337}, nullptr},
        ControlCase{C::btnTestConnect, "btnTestConnect", -1, {11, 348, 114, 375}, "测试连接数据库"},
        ControlCase{C::btnOK, "btnOK", -1, {348, 348, 433, 375}, "数据导入"},
        ControlCase{C::btnCancel, "btnCancel", -1, {456, 348, 541, 375}, "退出"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32Window, WindowIsFixedCentredTitledAndMinimisableOnly) {
  open();
  showWindow();
  EXPECT_EQ(utf8Text(w->handle()), "Halvoris企业版导库程序");
  RECT client;
  GetClientRect(w->handle(), &client);
  // The design fixes the client area. The frame around it depends on the system's metrics, so the
  // outer size isn't compared with fixed numbers.
  EXPECT_EQ(client.right, 554);
  EXPECT_EQ(client.bottom, 385);
  const LONG_PTR style = GetWindowLongPtrW(w->handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  HMENU menu = GetSystemMenu(w->handle(), FALSE);
  // GetMenuState gives -1 for an entry that isn't in the menu, so Size and Maximize must be
  // absent, not merely greyed.
  EXPECT_EQ(GetMenuState(menu, SC_SIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
  // Centred on the screen, frame included, to the pixel that integer halves allow.
  RECT frame;
  GetWindowRect(w->handle(), &frame);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The left margin is compared with the right one. On a screen 1024 wide a frame of 559 leaves
  // 465 pixels, which split into 232 and 233: a difference of 1 is still centred.
  EXPECT_LE(std::abs(frame.left - (sw - frame.right)), 1) << frame.left << " " << frame.right;
  EXPECT_LE(std::abs(frame.top - (sh - frame.bottom)), 1) << frame.top << " " << frame.bottom;
}

TEST_F(Win32Window, TheProgramsIconIsThirtyTwoPixelsInSixteenColours) {
  open();
  auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(w->handle(), GCLP_HICON));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 32);
  // Its colours, read back at 32 bits a pixel.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  // The minus in the height asks for the rows from top to bottom. At 32 bits each pixel fills one
  // DWORD, so rows need no padding and 32 * 32 elements hold the picture.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<DWORD> pixels(32 * 32);
  ASSERT_EQ(GetDIBits(dc, info.hbmColor, 0, 32, pixels.data(), &bi, DIB_RGB_COLORS), 32);
  DeleteDC(dc);
  const std::set<DWORD> colours(pixels.begin(), pixels.end());
  // More than two colours rules out a blank or a black-and-white picture; sixteen is the upper
  // limit.
  EXPECT_GT(colours.size(), 2u);
  EXPECT_LE(colours.size(), 16u);
  // GetIconInfo makes new bitmaps that belong to the caller. The icon itself belongs to the window
  // class and stays.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

TEST_F(Win32Window, ChineseTextsRenderInTheDesignedFont) {
  open();
  LOGFONTW lf{};
  GetObjectW(w->font(), sizeof lf, &lf);
  EXPECT_EQ(utf8FromWide(lf.lfFaceName), "宋体");
  // A negative height means the height of the characters without the line's inner leading: 12
  // pixels, which is 9 points at 96 DPI.
  EXPECT_EQ(lf.lfHeight, -12);
  // Every character of every caption has a glyph in the font the name maps to: no boxes.
  HDC dc = GetDC(w->handle());
  HGDIOBJ before = SelectObject(dc, w->font());
  // Gathers the window's title, the controls and the five radio items; those without text are
  // passed over further down.
  std::vector<HWND> captioned{w->handle()};
  for (int i = 0; i < TFrmMain::kControlCount; ++i) captioned.push_back(c(static_cast<C>(i)));
  for (int i = 0; i < 5; ++i) captioned.push_back(w->item(i));
  for (HWND h : captioned) {
    const std::wstring text = windowText(h);
    if (text.empty()) continue;
    std::vector<WORD> glyphs(text.size());
    // With this flag a character the font lacks comes back as 0xFFFF. Without it the font's
    // default glyph would be returned and the gap would go unnoticed.
    ASSERT_NE(
        GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS),
        GDI_ERROR);
    for (std::size_t k = 0; k < glyphs.size(); ++k) EXPECT_NE(glyphs[k], 0xFFFF) << utf8FromWide(text) << " at " << k;
  }
  // The font belongs to the window, so it is taken out of the device context before that is given
  // back.
  SelectObject(dc, before);
  ReleaseDC(w->handle(), dc);
}

// Whatever face the system gives for the designed one, the labels' captions fit in their controls.
TEST_F(Win32Window, NoLabelClipsItsCaption) {
  open();
  for (C label : {C::Label2, C::Label6}) {
    HWND h = c(label);
    const std::wstring text = windowText(h);
    HDC dc = GetDC(h);
    // A fresh device context measures with the system's default font, so the label's own font has
    // to be selected first for the size to be that of the drawn text.
    HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, before);
    ReleaseDC(h, dc);
    RECT client;
    GetClientRect(h, &client);
    EXPECT_GE(client.right, size.cx) << utf8FromWide(text);
    EXPECT_GE(client.bottom, size.cy) << utf8FromWide(text);
  }
}

TEST_F(Win32Window, ProgressBarAndRadioGroupAsDesigned) {
  open();
  HWND bar = c(C::ProgressBar);
  PBRANGE range{};
  SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 1);
  EXPECT_EQ(range.iHigh, 100);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 1);
  // The style bit is read here because IsWindowVisible would also be false for a bar meant to
  // show: the window itself hasn't been shown in this test.
  EXPECT_FALSE(GetWindowLongPtrW(bar, GWL_STYLE) & WS_VISIBLE);

  const char* items[] = {"开发企业", "物业企业", "估价机构", "经济机构", "拆迁企业"};
  RECT group;
  GetClientRect(c(C::RdGp_CorpType), &group);
  for (int i = 0; i < 5; ++i) {
    HWND b = w->item(i);
    EXPECT_EQ(GetParent(b), c(C::RdGp_CorpType));
    EXPECT_EQ(utf8Text(b), items[i]);
    // The button type is a number in the low bits of the style, not a flag, so it is cut out with
    // the mask before comparing. With the automatic type Windows itself clears the other items of
    // the group when one is chosen.
    EXPECT_EQ(GetWindowLongPtrW(b, GWL_STYLE) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
    const Rect r = placed(b);
    // Five columns in one row, inside the group.
    EXPECT_EQ(r.top, placed(w->item(0)).top);
    // Each item must start at or after the right edge of the one before, so the columns may touch
    // but not overlap.
    if (i > 0) {
      EXPECT_GE(r.left, placed(w->item(i - 1)).right);
    }
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= group.right && r.bottom <= group.bottom) << i << " " << r;
    // No edition installed: none is selected.
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_UNCHECKED) << i;
  }
}

TEST_F(Win32Window, TabOrderStartsAtTheDatabasePath) {
  // Set before open(), since the window reads the editions when it is created. It gives the radio
  // group a selected item, item 1, for Tab to stop at.
  setEdition("Brennick", "DBLocPath", "C:\\data\\wy.gdb");
  open();
  showWindow();
  ASSERT_EQ(GetFocus(), c(C::DBFilename));
  std::vector<HWND> order{GetFocus()};
  // Six Tabs for six stops: the seventh entry is the first control again, which shows that the
  // order closes into a ring.
  for (int i = 0; i < 6; ++i) {
    press(VK_TAB);
    order.push_back(GetFocus());
  }
  // The radio group is one stop: its selected item.
  EXPECT_EQ(order, (std::vector<HWND>{c(C::DBFilename), c(C::FnE_Dat), c(C::btnTestConnect), c(C::btnOK), w->item(1),
                                      c(C::btnCancel), c(C::DBFilename)}));
}

TEST_F(Win32Window, EscapeClosesTheWindowFromAnyControl) {
  open();
  showWindow();
  SetFocus(c(C::FnE_Dat));
  press(VK_ESCAPE);
  // The window is destroyed while the object w lives on until TearDown. IsWindow answers false for
  // a destroyed handle and for null alike.
  EXPECT_FALSE(IsWindow(w->handle()));
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Win32Window, EnterPressesTheFocusedButtonOnly) {
  open();
  showWindow();
  const Box chooseKind{"请选择您的企业类型", "信息", MessageIcon::Warning, false};
  // The edit comes first: Enter there must not set off some default button, so no box may be
  // recorded before a button has the focus.
  SetFocus(c(C::FnE_Dat));
  press(VK_RETURN);
  EXPECT_TRUE(dialogs.boxes.empty());
  SetFocus(c(C::btnTestConnect));
  press(VK_RETURN);
  EXPECT_EQ(dialogs.boxes, std::vector<Box>{chooseKind});
  SetFocus(c(C::btnCancel));
  press(VK_RETURN);
  EXPECT_FALSE(IsWindow(w->handle()));
}

TEST_F(Win32Window, CreationAndClicksReachTheHandlers) {
  setEdition("Solberk", "DBLocPath", "C:\\data\\jj.gdb");
  setEdition("Brennick", "DBLocPath", "C:\\data\\wy.gdb");
  open();
  showWindow();
  // Both editions are present and Solberk was written first, yet the window starts with Prop, item
  // 1 and the path stored under Brennick.
  EXPECT_EQ(w->handlers().CorpKind(), Kind::Prop);
  EXPECT_EQ(SendMessageW(w->item(1), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(utf8Text(c(C::DBFilename)), "C:\\data\\wy.gdb");

  // Clicking the selected item again reports no click: the typed path stays.
  SetWindowTextW(c(C::DBFilename), L"typed");
  click(w->item(1));
  EXPECT_EQ(utf8Text(c(C::DBFilename)), "typed");
  // A change of item replaces the typed path with the one stored for the new kind, here the value
  // under Solberk.
  click(w->item(3));
  EXPECT_EQ(w->handlers().CorpKind(), Kind::Brok);
  EXPECT_EQ(utf8Text(c(C::DBFilename)), "C:\\data\\jj.gdb");
  EXPECT_EQ(SendMessageW(w->item(1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // No path was stored for this item, so the edit is emptied rather than keeping the previous
  // kind's path, and the key Varneth is there afterwards.
  click(w->item(2));
  EXPECT_EQ(utf8Text(c(C::DBFilename)), "");
  EXPECT_TRUE(editionKeyExists("Varneth"));
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Win32Window, ButtonsWithoutAKindAskForOne) {
  open();
  showWindow();
  click(c(C::btnTestConnect));
  click(c(C::btnOK));
  const Box chooseKind{"请选择您的企业类型", "信息", MessageIcon::Warning, false};
  // One box for each of the two buttons: both stop at the missing kind, before any other question
  // or message.
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{chooseKind, chooseKind}));
  click(c(C::btnCancel));
  EXPECT_FALSE(IsWindow(w->handle()));
}

TEST_F(Win32Window, BrowseButtonsOpenTheSystemsDialogWithTheirTitleAndFilter) {
  open();
  showWindow();
  // Each button sits inside its edit at the right end, as high as the edit's inside, and shows.
  for (FileEdit e : {FileEdit::DBFilename, FileEdit::FnE_Dat}) {
    HWND b = w->browseButton(e);
    RECT inside;
    GetClientRect(GetParent(b), &inside);
    // The button is a square as high as the edit's inside. With an inside of 356 by 17 it covers
    // 339 to 356 across and 0 to 17 down.
    EXPECT_EQ(placed(b), (Rect{inside.right - inside.bottom, 0, inside.right, inside.bottom}));
    EXPECT_GT(inside.bottom, 10);
    EXPECT_TRUE(IsWindowVisible(b));
  }
  chosen = L"C:\\my data\\K0001.dat";
  click(w->browseButton(FileEdit::FnE_Dat));
  chosen = L"C:\\数据\\corp.gdb";
  click(w->browseButton(FileEdit::DBFilename));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].owner, w->handle());
  EXPECT_EQ(requests[0].title, L"Browse");
  // The filter holds zeros, so its length is given; built from the bare literal, the string would
  // end at the first of them. Here it is 5 + 1 + 5 + 1 + 1 = 13 characters: the name, the pattern,
  // a zero after each and one more to end the list.
  EXPECT_EQ(requests[0].filter, std::wstring(L"*.dat\0*.dat\0\0", 13));
  EXPECT_EQ(utf8FromWide(requests[1].title), "浏览目录");
  EXPECT_EQ(requests[1].filter,
            wideFromUtf8("Interbase数据库(*.gdb)") + std::wstring(L"\0*.gdb\0All files (*.*)\0*.*\0\0", 28));
  // A chosen path with a blank in it is put in quotes, one without stays bare. The folder
  // requested further down is taken from this quoted text and has no quotes.
  EXPECT_EQ(windowText(c(C::FnE_Dat)), L"\"C:\\my data\\K0001.dat\"");
  EXPECT_EQ(windowText(c(C::DBFilename)), L"C:\\数据\\corp.gdb");
  EXPECT_EQ(GetFocus(), c(C::DBFilename));
  // The dialog opens where the current file is.
  click(w->browseButton(FileEdit::FnE_Dat));
  EXPECT_EQ(requests.back().folder, L"C:\\my data");
}

// The colours a control shows on the screen.
std::set<COLORREF> coloursOn(HWND h) {
  HDC dc = GetDC(h);
  RECT r;
  GetClientRect(h, &r);
  std::set<COLORREF> seen;
  // Every pixel is read, and the set keeps each colour once, so a test can ask for a single colour
  // without knowing where it is drawn.
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) seen.insert(GetPixel(dc, x, y));
  ReleaseDC(h, dc);
  return seen;
}

TEST_F(Win32Window, BrowseButtonsShowTheirGlyphOverTheEdit) {
  setEdition("Tamsik", "DBLocPath", "D:\\corp.gdb");
  open();
  showWindow();
  // Gives painting that comes late some 200 ms, with messages handled in between, so an edit that
  // draws over its button would have done so before the look.
  for (int i = 0; i < 10; ++i) {
    Sleep(20);
    w->pump();
  }
  // The folder's yellow: the edit, drawing its text and background, leaves the button in sight.
  for (FileEdit e : {FileEdit::DBFilename, FileEdit::FnE_Dat})
    EXPECT_TRUE(coloursOn(w->browseButton(e)).count(RGB(255, 255, 0))) << static_cast<int>(e);
  // New text makes the edit draw itself again, and the glyph must outlast that too.
  SetWindowTextW(c(C::FnE_Dat), L"C:\\K0001.dat");
  w->pump();
  EXPECT_TRUE(coloursOn(w->browseButton(FileEdit::FnE_Dat)).count(RGB(255, 255, 0)));
}

TEST_F(Win32Window, LockedPanelsTakeTheirControlsOutOfUse) {
  open();
  showWindow();
  SetFocus(c(C::FnE_Dat));
  w->handlers().SetInputEnabled(false);
  for (C x : {C::Panel1, C::Panel2, C::Panel3, C::btnTestConnect, C::btnOK}) EXPECT_FALSE(IsWindowEnabled(c(x))) << x;
  // These sit inside the locked panels. Windows doesn't mark a child as disabled when its parent
  // is, so IsWindowEnabled would still be true for them; reachable() is asked instead.
  for (HWND h : {c(C::DBFilename), c(C::FnE_Dat), w->browseButton(FileEdit::FnE_Dat), w->item(0)})
    EXPECT_FALSE(reachable(h));
  EXPECT_TRUE(reachable(c(C::btnCancel)));
  click(w->browseButton(FileEdit::FnE_Dat));
  EXPECT_TRUE(requests.empty());
  // Esc still reaches btnCancel while the focus is out of the locked panel.
  EXPECT_NE(GetFocus(), c(C::FnE_Dat));
  w->handlers().SetInputEnabled(true);
  // Unlocking gives the focus back to the edit that had it before the lock.
  EXPECT_EQ(GetFocus(), c(C::FnE_Dat));
  for (C x : {C::Panel1, C::Panel2, C::Panel3, C::btnTestConnect, C::btnOK}) EXPECT_TRUE(IsWindowEnabled(c(x))) << x;
}

TEST_F(Win32Window, TheBusyBarShowsEmptyAndKeepsInsideItsRange) {
  open();
  showWindow();
  FormWindow& f = *w;
  HWND bar = c(C::ProgressBar);
  f.resetProgress();
  f.setProgressVisible(true);
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(f.progressPosition(), 1);  // at the minimum: empty
  f.setProgressMax(50);
  f.setProgressPosition(3);
  EXPECT_EQ(f.progressPosition(), 3);
  // 80 lies beyond the maximum of 50 and is held at 50. A caller that counts too far therefore
  // gets a full bar, not an error.
  f.setProgressPosition(80);
  EXPECT_EQ(f.progressPosition(), 50);
  f.setProgressVisible(false);
  EXPECT_FALSE(IsWindowVisible(bar));
}

TEST_F(Win32Window, TheCloseBoxClosesWhileIdle) {
  open();
  showWindow();
  // This is the command the close box sends. Windows turns it into WM_CLOSE, so the same path is
  // taken as with a click on the box.
  SendMessageW(w->handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  w->pump();
  EXPECT_FALSE(IsWindow(w->handle()));
}

TEST_F(Win32Window, ItScalesWhenTheMonitorsDpiChanges) {
  open();
  showWindow();
  RECT frame;
  GetWindowRect(w->handle(), &frame);
  // WM_DPICHANGED carries the outer rectangle the system proposes. The sizes expected below come
  // from the design and the new DPI, not from these 900 by 650.
  RECT suggested{frame.left, frame.top, frame.left + 900, frame.top + 650};
  // 150 %: every length of the design times 1.5, halves rounded up.
  SendMessageW(w->handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(w->dpi(), 144);
  RECT client;
  GetClientRect(w->handle(), &client);
  // 554 * 1.5 = 831 exactly; 385 * 1.5 = 577.5 goes up to 578. In the same way btnOK's right edge,
  // 433, becomes 649.5 and then 650, and its bottom, 375, becomes 562.5 and then 563.
  EXPECT_EQ(client.right, 831);
  EXPECT_EQ(client.bottom, 578);
  EXPECT_EQ(placed(c(C::btnOK)), (Rect{522, 522, 650, 563}));
  EXPECT_EQ(placed(c(C::DBFilename)), (Rect{180, 42, 720, 74}));
  // Worked out from the design alone, without a window at that scale: 541 * 192 / 96 = 1082.
  EXPECT_EQ(TFrmMain::designedRect(C::Panel3, 192).right, 1082);
  LOGFONTW lf{};
  GetObjectW(w->font(), sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, -18);
  // A control keeps the font handle it was last sent. A match with the window's present font shows
  // that the new one was passed on, down to the last radio item.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(w->item(4), WM_GETFONT, 0, 0)), w->font());
}

struct StyleCase {
  MessageIcon icon;
  bool question;
  bool detail;
  UINT style;
};

// The whole value is compared, so a flag too many fails as well as one too few. MB_OK and
// MB_DEFBUTTON1 are both zero and stand in the table to make the choice readable.
TEST(MessageBoxStyle, IconButtonsAndHelpForADetail) {
  const StyleCase cases[] = {
      {MessageIcon::Warning, false, false, MB_ICONWARNING | MB_OK},
      {MessageIcon::Information, false, true, MB_ICONINFORMATION | MB_OK | MB_HELP},
      {MessageIcon::Error, false, false, MB_ICONERROR | MB_OK},
      {MessageIcon::Warning, true, false, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON1},
  };
  for (const StyleCase& k : cases)
    EXPECT_EQ(messageBoxStyle(k.icon, k.question, k.detail), k.style) << static_cast<int>(k.icon) << k.question;
}

// What a box shows, read from its window, and the press of one of its buttons.
struct SeenBox {
  std::string caption;
  std::string text;
  std::vector<int> buttons;
};

HWND findBox(const wchar_t* caption) {
  // The box is opened by another thread or process and may not be there yet: 500 looks 10 ms apart
  // make about five seconds, then null. #32770 is the window class of Windows' own dialogs,
  // message boxes among them.
  for (int i = 0; i < 500; ++i) {
    if (HWND h = FindWindowW(L"#32770", caption)) return h;
    Sleep(10);
  }
  return nullptr;
}

SeenBox readBox(HWND box) {
  SeenBox seen{utf8FromWide(windowText(box)), {}, {}};
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    // The icon of a message box is a Static too, but without text, so empty ones are passed over.
    // Of several with text the last one counts.
    if (std::wstring(cls) == L"Static" && !windowText(child).empty()) seen.text = utf8Text(child);
    // Hidden buttons are left out, so the list is what the user could press, in the order of the
    // child windows.
    if (std::wstring(cls) == L"Button" && IsWindowVisible(child)) seen.buttons.push_back(GetDlgCtrlID(child));
  }
  return seen;
}

TEST(Win32Dialogs, AMessageShowsItsDetailBehindTheHelpButton) {
  Win32Dialogs dialogs;
  std::optional<SeenBox> message, detail;
  std::thread user([&] {
    HWND box = findBox(L"信息");
    if (!box) return;
    message = readBox(box);
    // What the Help button (or F1) sends the box; returns once the detail box is closed.
    HELPINFO help{sizeof help, HELPINFO_WINDOW, IDHELP, GetDlgItem(box, IDHELP), 0, {}};
    SendMessageW(box, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
  });
  // A second helper is needed because the first one sits in SendMessageW for as long as the detail
  // box is open. It then closes the message box as well, even if no detail box came up, so that
  // showMessage returns.
  std::thread reader([&] {
    HWND box = findBox(wideFromUtf8(kDetailBoxCaption).c_str());
    if (box) {
      detail = readBox(box);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    if (HWND first = findBox(L"信息")) PostMessageW(first, WM_COMMAND, IDOK, 0);
  });
  dialogs.showMessage("插入数据出错，数据导入失败！", "信息", MessageIcon::Information, {"表 TB_A", "第 3 行"});
  // The helpers write message and detail without a lock. Both have to be joined before the test
  // reads them.
  user.join();
  reader.join();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text, "插入数据出错，数据导入失败！");
  EXPECT_NE(std::find(message->buttons.begin(), message->buttons.end(), IDHELP), message->buttons.end());
  ASSERT_TRUE(detail);
  // The detail's lines arrive as separate strings and are shown joined by a carriage return and a
  // line feed.
  EXPECT_EQ(detail->text, "表 TB_A\r\n第 3 行");
}

TEST(Win32Dialogs, TheConfirmationAnswersYesOrNo) {
  for (const int answer : {IDYES, IDNO}) {
    Win32Dialogs dialogs;
    std::optional<SeenBox> seen;
    std::thread user([&] {
      if (HWND box = findBox(L"警告")) {
        seen = readBox(box);
        PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
      }
    });
    const bool yes = dialogs.askYesNo("是否导入？", "警告", MessageIcon::Warning);
    user.join();
    EXPECT_EQ(yes, answer == IDYES);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, "是否导入？");
    // The order counts as well as the buttons: Yes comes first, and no Help button appears, since
    // no detail was given.
    EXPECT_EQ(seen->buttons, (std::vector<int>{IDYES, IDNO}));
  }
}

// The window's whole road on a real database (through the client library the test environment
// names), with the system's message boxes answered as a user would: a kind chosen, the connection
// tested, a report imported into a database in a folder with Chinese characters and blanks, the
// success box; then a damaged report, whose message shows its detail behind Help, and the
// database exactly as before.
class Win32Road : public WindowFixture {
 protected:
  void TearDown() override {
    // The window and the data module go first: Windows won't delete a database file that is still
    // open, and the folder could not be removed.
    WindowFixture::TearDown();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(pathFromNative(folder), ec);
  }

  // Every row of every table an import fills, as text.
  std::vector<std::vector<std::string>> rowsOf(const std::string& path) const {
    // A connection of its own sees committed rows, not what another connection still has in hand.
    // Callers close the data module's connection first.
    db::Database d;
    d.open(path, "SYSDBA", "x");
    std::vector<std::vector<std::string>> all;
    // Entries are counted from 1, while the result is a vector from 0: entry 1 is all[0].
    for (int i = 1; i <= importedEntryCount(Kind::Dev, 2); ++i) {
      db::Statement q(d);
      q.prepare("select * from " + std::string(tableName(Kind::Dev, i)));
      q.open();
      auto& rows = all.emplace_back();
      while (q.fetch()) {
        std::string row;
        // A null gets a mark of its own, so it can't pass for an empty text: the values 7, null
        // and an empty text give "7|<null>||".
        for (int c = 0; c < q.columnCount(); ++c) row += (q.value(c).isNull() ? "<null>" : q.text(c)) + "|";
        rows.push_back(row);
      }
      // A select without an order may return its rows in any order. Sorting makes two readings of
      // the same data equal.
      std::sort(rows.begin(), rows.end());
    }
    return all;
  }

  std::string folder;
};

// What the user does with the boxes that come up, in order: reads each, opens its detail with Help
// where asked, and presses a button.
struct BoxStep {
  std::wstring caption;
  int button;
  bool help = false;
};
struct SeenStep {
  std::string text;
  std::string detail;
};
// What the user saw of the last steps.
std::vector<SeenStep>& results() {
  // Written by the answering thread as its last act and read by the test after the join, so it
  // needs no lock. If a box fails to come up the thread returns before writing and the earlier
  // result stays; the expected sizes run 1, 2, 1, so a leftover fails the size check that follows.
  static std::vector<SeenStep> seen;
  return seen;
}

TEST_F(Win32Road, ChooseTestImportAndAFailureThatChangesNothing) {
  folder = nativeFromPath(testkit::makeTempFolder("halvoris-road-") / pathFromNative(testkit::nativeText("企业 数据")));
  std::filesystem::create_directories(pathFromNative(folder));
  const std::string path = folder + "\\" + testkit::nativeText("开发 企业.fdb");
  {
    testkit::TempDatabase made;
    std::string script;
    for (const std::string& st : testkit::demoDatabaseStatements(Kind::Dev)) script += st + ";\n";
    made.run(script);
    std::filesystem::copy_file(pathFromNative(made.path()), pathFromNative(path));
  }
  setEdition(SystemKeys(Kind::Dev), "DBLocPath", path);
  const std::string report = folder + "\\" + testkit::nativeText("K 上报.dat");
  testkit::writeBytes(report, testkit::buildReportFile(testkit::demoReportContent(Kind::Dev)));
  // Damaged in its first entry (a CRC off by one bit): the import is refused with its reason.
  const std::string damaged = folder + "\\K-damaged.dat";
  testkit::writeBytes(damaged, testkit::withBadCrc(testkit::buildReportFile(testkit::demoReportContent(Kind::Dev)), 0));

  Win32Dialogs dialogs;
  dm.emplace();
  w = std::make_unique<TFrmMain>(*dm, dialogs, chooseWithOpenFileDialog, false);
  // The window is built with the dialogs, and its handle exists only afterwards, so the owner is
  // handed over in this second step.
  dialogs.setOwner(w->handle());
  w->show();
  w->pump();

  // The user's hands: boxes are modal, so they are answered from another thread.
  auto answer = [](std::vector<BoxStep> steps) {
    // The steps move into the thread's own closure, because the parameter is gone by the time the
    // thread works through them.
    return std::thread([steps = std::move(steps), seen = std::vector<SeenStep>()]() mutable {
      for (const BoxStep& step : steps) {
        HWND box = findBox(step.caption.c_str());
        if (!box) return;
        SeenStep s{readBox(box).text, {}};
        if (step.help) {
          // Started before the help message is sent: SendMessageW doesn't return while the detail
          // box is open, so nobody would be left to close it.
          std::thread detailReader([&] {
            if (HWND d = findBox(wideFromUtf8(kDetailBoxCaption).c_str())) {
              s.detail = readBox(d).text;
              PostMessageW(d, WM_COMMAND, IDOK, 0);
            }
          });
          HELPINFO help{sizeof help, HELPINFO_WINDOW, IDHELP, GetDlgItem(box, IDHELP), 0, {}};
          SendMessageW(box, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
          // The detail is written into s by that thread, so it must have ended before s is stored.
          detailReader.join();
        }
        PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(step.button), 0);
        seen.push_back(s);
        // Gone before the next one is looked for: it may share the caption.
        for (int i = 0; i < 500 && IsWindow(box); ++i) Sleep(10);
      }
      results() = seen;
    });
  };

  SendMessageW(w->item(0), BM_CLICK, 0, 0);
  w->pump();
  EXPECT_EQ(windowText(w->control(C::DBFilename)), wideFromAnsi(path));

  // The answering thread has to be running before the click. SendMessageW runs the handler to its
  // end, modal boxes included, and with nobody to answer them it would not come back.
  std::thread user = answer({{L"信息", IDOK}});
  SendMessageW(w->control(C::btnTestConnect), BM_CLICK, 0, 0);
  user.join();
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].text, "成功连接到数据库。");

  SetWindowTextW(w->control(C::FnE_Dat), wideFromAnsi(report).c_str());
  // Two boxes are expected in this order: the question whether to import, answered with Yes, then
  // the success message.
  user = answer({{L"警告", IDYES}, {L"信息", IDOK}});
  SendMessageW(w->control(C::btnOK), BM_CLICK, 0, 0);
  user.join();
  ASSERT_EQ(results().size(), 2u);
  EXPECT_EQ(results()[1].text, "数据导入成功！");
  dm->CloseDatabase();
  const auto imported = rowsOf(path);
  const testkit::ReportContent content = testkit::demoReportContent(Kind::Dev);
  for (std::size_t i = 0; i < imported.size(); ++i) {
    // Index 0 of imported is entry 1, hence the + 1. A table for which the report has no rows must
    // be empty after the import, even if the demo database had filled it.
    const auto entry = content.rows.find(static_cast<int>(i) + 1);  // no table file: emptied
    EXPECT_EQ(imported[i].size(), entry == content.rows.end() ? 0u : entry->second.size())
        << tableName(Kind::Dev, static_cast<int>(i) + 1);
  }

  // A damaged report is refused before the question: nothing is asked and nothing is touched.
  SetWindowTextW(w->control(C::FnE_Dat), wideFromAnsi(damaged).c_str());
  user = answer({{L"信息", IDOK, true}});
  SendMessageW(w->control(C::btnOK), BM_CLICK, 0, 0);
  user.join();
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].text, "数据文件已经损坏，数据导入失败！");
  // The detail has to name the refused file and say that the database wasn't changed. It must not
  // speak of a rollback, since the refusal comes before there is anything to roll back.
  EXPECT_NE(results()[0].detail.find(utf8FromNative(damaged)), std::string::npos) << results()[0].detail;
  EXPECT_NE(results()[0].detail.find("数据库未被改动"), std::string::npos) << results()[0].detail;
  EXPECT_EQ(results()[0].detail.find("已回滚"), std::string::npos) << results()[0].detail;
  dm->CloseDatabase();
  // Compared with the rows read after the good import, value by value, not just by their number.
  EXPECT_EQ(rowsOf(path), imported);
}

// The window during an import of many rows, on a real database, the boxes recorded: a thread
// timer of the window's thread goes off while the rows are copied, and acts there as the user or
// the system would.
class Win32DuringTheRun : public Win32Window {
 protected:
  void SetUp() override {
    // The order matters: the base clears the editions, so the path is set after it, and open()
    // comes later still because the window reads that path when it is created. The counts are
    // taken before an import can touch the tables.
    Win32Window::SetUp();
    std::string script;
    for (const std::string& st : testkit::demoDatabaseStatements(Kind::Dev)) script += st + ";\n";
    db.run(script);
    setEdition(SystemKeys(Kind::Dev), "DBLocPath", db.path());
    before = rowCounts();
    report = nativeFromPath(pathFromNative(db.folder()) / "K-many.dat");
    testkit::writeBytes(report, reportWithManyRows(Kind::Dev));
    open();
    showWindow();
    SetWindowTextW(c(C::FnE_Dat), wideFromAnsi(report).c_str());
    current = this;
  }
  void TearDown() override {
    // The timer is stopped before current is cleared, since tick goes through that pointer without
    // a check.
    KillTimer(nullptr, timer);
    current = nullptr;
    Win32Window::TearDown();
  }
  std::vector<int> rowCounts() const {
    std::vector<int> counts;
    for (int i = 1; i <= importedEntryCount(Kind::Dev, 2); ++i)
      counts.push_back(std::stoi(db.query("select count(*) from " + std::string(tableName(Kind::Dev, i))).at(0).at(0)));
    return counts;
  }
  // Every 5 ms on the window's thread: counts the ticks while rows are copied, and acts once.
  void everyTick(std::function<void()> action) {
    onCopy = std::move(action);
    // Without a window the id passed in is ignored, and the one returned is needed to stop the
    // timer. Windows calls tick while the thread dispatches messages, so ticks during an import
    // show that the import lets messages through.
    timer = SetTimer(nullptr, 0, 5, &tick);
  }
  // A timer callback gets no pointer to an object, so it has to be static and finds the running
  // test through current.
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    Win32DuringTheRun& t = *current;
    const int position = static_cast<int>(SendMessageW(t.c(C::ProgressBar), PBM_GETPOS, 0, 0));
    // A tick counts while a run is on and the bar stands between 4 and 49, so the steps before the
    // copying and after it don't trigger the action.
    if (!t.w->handlers().running() || position <= 3 || position >= 50) return;
    ++t.ticks;
    // onCopy is emptied before the action is called, not after. The action may handle messages
    // itself, as press() does, and a tick arriving then would otherwise start it a second time.
    if (t.onCopy) std::exchange(t.onCopy, nullptr)();
  }

  static inline Win32DuringTheRun* current = nullptr;
  testkit::TempDatabase db;
  std::vector<int> before;
  std::string report;
  UINT_PTR timer = 0;
  int ticks = 0;
  std::function<void()> onCopy;
};

TEST_F(Win32DuringTheRun, TimersGoOffWhileTheRowsAreCopied) {
  dialogs.answers = {true};
  // The empty action leaves the ticks merely counted. Clicking btnOK returns when the import is
  // over, so the count is final in the next check.
  everyTick({});
  click(c(C::btnOK));
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(withoutDetails(dialogs.boxes).back(), (Box{"数据导入成功！", "信息", MessageIcon::Information, false}));
  EXPECT_EQ(SendMessageW(c(C::ProgressBar), PBM_GETPOS, 0, 0), 50);
  EXPECT_FALSE(IsWindowVisible(c(C::ProgressBar)));
}

TEST_F(Win32DuringTheRun, TheCloseBoxAsksAndYesCancelsTheImport) {
  // The first answer starts the import, the second agrees to cancel it.
  dialogs.answers = {true, true};
  const testkit::PauseRunAt pause("table-2");
  everyTick([this] {
    SendMessageW(w->handle(), WM_CLOSE, 0, 0);
    press(VK_ESCAPE);  // asked once: the stop is on its way
  });
  click(c(C::btnOK));
  // Question, cancel question, cancelled: three boxes. The Esc pressed after the close message
  // must not have asked again, which would make a fourth.
  ASSERT_EQ(dialogs.boxes.size(), 3u);
  EXPECT_EQ(dialogs.boxes[1].withoutDetail(), kCancelQuestion);
  EXPECT_EQ(dialogs.boxes[2].withoutDetail(), kCancelled);
  // Yes to the cancel question stops the import but leaves the window open and usable, with the
  // buttons unlocked again.
  ASSERT_TRUE(IsWindow(w->handle()));
  EXPECT_TRUE(reachable(c(C::btnTestConnect)));
  click(c(C::btnTestConnect));
  EXPECT_EQ(dialogs.boxes.back().withoutDetail(), (Box{"成功连接到数据库。", "信息", MessageIcon::Warning, false}));
  dm->CloseDatabase();
  EXPECT_EQ(rowCounts(), before);
}

TEST_F(Win32DuringTheRun, LogOffCancelsWithoutAsking) {
  dialogs.answers = {true};
  const testkit::PauseRunAt pause("table-2");
  bool mayEnd = false;
  everyTick([&] {
    // At log-off Windows first asks whether the session may end, and TRUE agrees; the second
    // message then says that it is ending. They are sent here in that order.
    mayEnd = SendMessageW(w->handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) == TRUE;
    // Returns once the run has rolled back: the process may end after it.
    SendMessageW(w->handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  });
  click(c(C::btnOK));
  EXPECT_TRUE(mayEnd);
  EXPECT_EQ(withoutDetails(dialogs.boxes).size(), 1u);  // the confirmation only: nobody reads a box now
  dm->CloseDatabase();
  EXPECT_EQ(rowCounts(), before);
}

// The program as a process, with the stand-in client library or a missing one.
class Win32Program : public ::testing::Test {
 protected:
  void SetUp() override { clearEditions(); }
  void TearDown() override {
    for (PROCESS_INFORMATION& p : started) {
      // A wait of 0 just asks whether the process still runs. After TerminateProcess the end
      // itself may take a moment, so it is waited for before the handles are closed and the
      // registry is cleared.
      if (WaitForSingleObject(p.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(p.hProcess, 9);
      WaitForSingleObject(p.hProcess, 5000);
      CloseHandle(p.hProcess);
      CloseHandle(p.hThread);
    }
    clearEditions();
  }
  // Wine shows the Unix root as drive Z: the path /opt/a.exe becomes Z:\opt\a.exe.
  static std::wstring windowsPath(std::string unixPath) {
    for (char& ch : unixPath)
      if (ch == '/') ch = '\\';
    return wideFromAnsi("Z:" + unixPath);
  }
  PROCESS_INFORMATION& start(const std::wstring& clientLibrary) {
    // The new process gets a copy of the environment as it is created, so the variable can be
    // taken away straight after and doesn't stay in the test process.
    SetEnvironmentVariableW(L"HALVORIS_FBCLIENT", clientLibrary.c_str());
    // CreateProcessW may write into the command line, so it is given a string of its own. The
    // quotes keep a path with blanks together as one argument.
    std::wstring command = L"\"" + windowsPath(HALVORIS_WINDOW_PROGRAM) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    SetEnvironmentVariableW(L"HALVORIS_FBCLIENT", nullptr);
    started.push_back(pi);
    return started.back();
  }
  static std::wstring stubClient() {
    std::wstring self(MAX_PATH, L'\0');
    // Cut to the length Windows reports, then to the last backslash, which is kept: the library is
    // looked for beside the test program.
    self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    return self.substr(0, self.find_last_of(L'\\') + 1) + L"gds32.dll";
  }
  // A visible top-level window of the process, of the class (or a box's class) and caption given.
  static HWND shownBy(const PROCESS_INFORMATION& p, const wchar_t* cls, const wchar_t* caption) {
    // FindWindowW stops at the first match of whichever process, so the search goes on from there
    // until the process id fits too. A null caption matches every title.
    for (HWND h = FindWindowW(cls, caption); h; h = FindWindowExW(nullptr, h, cls, caption)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      if (pid == p.dwProcessId && IsWindowVisible(h)) return h;
    }
    return nullptr;
  }
  // The same, once it shows (within 15 s, while the process runs).
  static HWND windowOf(const PROCESS_INFORMATION& p, const wchar_t* cls, const wchar_t* caption) {
    for (int i = 0; i < 1500; ++i) {
      if (HWND h = shownBy(p, cls, caption)) return h;
      // Waiting on the process serves as the pause between looks: 1500 times 10 ms make the 15
      // seconds, and a process that has ended breaks off the search at once.
      if (WaitForSingleObject(p.hProcess, 10) != WAIT_TIMEOUT) return nullptr;
    }
    return nullptr;
  }
  static DWORD exitCode(const PROCESS_INFORMATION& p) {
    EXPECT_EQ(WaitForSingleObject(p.hProcess, 15000), WAIT_OBJECT_0);
    // 259 is what Windows reports for a process still running, so a failed query can't be taken
    // for an exit code of 0 or 1.
    DWORD code = 259;
    GetExitCodeProcess(p.hProcess, &code);
    return code;
  }
  static bool guardExists() {
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, L"MORV_Ovindale");
    // A mutex lives as long as a handle to it is open, so this one is closed at once; kept, it
    // would make the guard seem to exist after the program has gone.
    if (h) CloseHandle(h);
    return h != nullptr;
  }

  std::deque<PROCESS_INFORMATION> started;  // references stay valid as it grows
};

TEST_F(Win32Program, ASecondCopyShowsTheMessageAndEndsWithZero) {
  const std::wstring title = wideFromUtf8("Halvoris企业版导库程序");
  PROCESS_INFORMATION& first = start(stubClient());
  HWND window = windowOf(first, L"HalvorisFrmMain", title.c_str());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(guardExists());

  PROCESS_INFORMATION& second = start(stubClient());
  HWND box = windowOf(second, L"#32770", wideFromUtf8("系统重复运行").c_str());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(readBox(box).text, "Halvoris企业版导库程序已经运行！");
  // Any title would do here: the second copy must not have shown a main window at all, and the
  // first one is left out by its process id.
  EXPECT_EQ(shownBy(second, L"HalvorisFrmMain", nullptr), nullptr);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(exitCode(second), 0u);
  EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // The close box ends the first copy with zero; a copy started then runs as usual.
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  // The exit is awaited before the guard is looked for, because the mutex goes with the process
  // that held it.
  EXPECT_EQ(exitCode(first), 0u);
  EXPECT_FALSE(guardExists());
  PROCESS_INFORMATION& third = start(stubClient());
  EXPECT_NE(windowOf(third, L"HalvorisFrmMain", title.c_str()), nullptr);
}

// --version and --help answer on standard output, before the guard: even beside a running copy.
TEST_F(Win32Program, VersionAndHelpAnswerWithoutAWindow) {
  PROCESS_INFORMATION& first = start(stubClient());
  ASSERT_NE(windowOf(first, L"HalvorisFrmMain", nullptr), nullptr);
  struct Case {
    const wchar_t* option;
    std::string answer;
  };
  for (const Case& k : {Case{L"--version", "halvoris " HALVORIS_VERSION "\n"},
                        Case{L"--help", "用法 / usage: halvoris [--help | --version]\n"}}) {
    wchar_t folder[MAX_PATH], file[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"hvo", 0, file);
    // The file handle has to be inheritable, and CreateProcessW must be told to pass handles on;
    // without both, the program's output would not reach the file.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    std::wstring command = L"\"" + windowsPath(HALVORIS_WINDOW_PROGRAM) + L"\" " + k.option;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    // Our copy of the write handle must go before the file is read: the reader shares the file for
    // reading alone, and opening it would fail beside an open writer.
    CloseHandle(out);
    started.push_back(pi);
    EXPECT_EQ(exitCode(pi), 0u);
    std::string text(4096, '\0');
    HANDLE in = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    ReadFile(in, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    CloseHandle(in);
    DeleteFileW(file);
    text.resize(got);
    // Just the beginning is compared, so the answer to --help may go on after its usage line.
    EXPECT_EQ(text.substr(0, k.answer.size()), k.answer) << utf8FromWide(k.option);
  }
}

TEST_F(Win32Program, StartUpWithoutTheClientLibraryEndsWithOne) {
  PROCESS_INFORMATION& p = start(L"C:\\nonexistent\\gds32.dll");
  HWND box = windowOf(p, L"#32770", L"Application Error");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(readBox(box).text,
            "InterBase library gds32.dll not found in the path. Please install InterBase to use this functionality");
  // Looked for while the error box is still open: the program has to stop at the missing library
  // before it shows its main window.
  EXPECT_EQ(shownBy(p, L"HalvorisFrmMain", nullptr), nullptr);
  // The guard went before the box.
  EXPECT_FALSE(guardExists());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(exitCode(p), 1u);
}

// The program file's resources: the version and the manifest.
std::string resourceText(HMODULE module, const wchar_t* type, int id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!found) return {};
  const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
  // A resource has no closing zero, so its size is passed along. The string is a copy and stays
  // valid after the module is freed.
  return std::string(data, SizeofResource(module, found));
}

TEST(Win32ProgramFile, CarriesItsVersionAndItsManifest) {
  const std::wstring program = wideFromAnsi(HALVORIS_WINDOW_PROGRAM);
  std::wstring path = L"Z:" + program;
  for (wchar_t& ch : path)
    if (ch == L'/') ch = L'\\';
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  wchar_t* value = nullptr;
  UINT length = 0;
  // 0804 is simplified Chinese and 04b0 the code page 1200, Unicode; the strings are found under
  // exactly this pair. value points into info, which must therefore live as long as it is read.
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\080404b0\\FileDescription",
                             reinterpret_cast<void**>(&value), &length));
  EXPECT_EQ(utf8FromWide(value), "Halvoris企业版导库程序");
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\080404b0\\OriginalFilename",
                             reinterpret_cast<void**>(&value), &length));
  EXPECT_EQ(utf8FromWide(value), "halvoris.exe");
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\080404b0\\FileVersion", reinterpret_cast<void**>(&value),
                             &length));
  // The file version has one part more than the program's version: a final .0.
  EXPECT_EQ(utf8FromWide(value), HALVORIS_VERSION ".0");

  // Loaded as data, the program's code isn't run, and its resources can still be read.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  // 24 is the resource type of manifests, and a program's own manifest has the id 1.
  const std::string manifest = resourceText(module, MAKEINTRESOURCEW(24), 1);
  FreeLibrary(module);
  for (const char* part :
       {"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "level=\"asInvoker\"", "PerMonitorV2", "true/pm"})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

TEST(Win32FileDialog, OpensWithTheTitleAndFilterItIsGiven) {
  std::optional<SeenBox> seen;
  std::wstring filterShown;
  std::thread user([&] {
    if (HWND dialog = findBox(L"Browse")) {
      seen = readBox(dialog);
      // The file-type list shows the filter's first name.
      for (HWND h = FindWindowExW(dialog, nullptr, L"ComboBox", nullptr); h;
           h = FindWindowExW(dialog, h, L"ComboBox", nullptr)) {
        // The class name doesn't tell the file-type list from the dialog's other combo boxes, so
        // the entries of each one found are gathered, with a bar after every entry. The check then
        // looks for the filter's name together with its bar.
        const auto n = SendMessageW(h, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
          // The length leaves out the closing zero, so one character is added for it; c_str() then
          // drops it again when the entry is appended.
          std::wstring item(static_cast<std::size_t>(SendMessageW(h, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
          SendMessageW(h, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
          filterShown += item.c_str() + std::wstring(L"|");
        }
      }
      // Cancelling ends the dialog without a choice, so the main thread gets an empty path back
      // and can join this one.
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  const std::wstring chosen =
      chooseWithOpenFileDialog({nullptr, L"Browse", openFileFilter("*.dat|*.dat"), L"C:\\windows"});
  user.join();
  EXPECT_EQ(chosen, L"");  // cancelled
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->caption, "Browse");
  EXPECT_NE(filterShown.find(L"*.dat|"), std::wstring::npos) << utf8FromWide(filterShown);
}

}  // namespace
}  // namespace halvoris::test
