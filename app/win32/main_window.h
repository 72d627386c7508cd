#pragma once
// The main window FrmMain as a native Win32 window: the controls of the design, scaled to the
// monitor's DPI, and their wiring to the form's handlers, which hold the window's logic.

#include <windows.h>

#include <string>
#include <string_view>

#include "app/form/form_design.h"
#include "app/form/form_handlers.h"
#include "app/form/form_window.h"
#include "app/win32/file_dialog.h"
#include "common/dialogs.h"
#include "common/kinds.h"
#include "data/unit_data.h"

namespace halvoris::win32 {

class TFrmMain : public FormWindow {
 public:
  // The controls, in the order of the design.
  using Control = design::Control;
  static constexpr int kControlCount = design::kControlCount;

  // The data module must exist already. FormCreate runs here, before the window is shown.
  // `chooser` stands in for the file-open dialog (tests). Closing the window ends the message
  // loop when `endsApplication`.
  TFrmMain(TDMData& DMData, Dialogs& dialogs, Win32FileChooser chooser = chooseWithOpenFileDialog,
           bool endsApplication = true);
  ~TFrmMain() override;
  TFrmMain(const TFrmMain&) = delete;
  TFrmMain& operator=(const TFrmMain&) = delete;

  HWND handle() const { return hwnd_; }
  HWND control(Control c) const { return controls_[c]; }
  HWND item(int index) const { return items_[index]; }
  HWND browseButton(FileEdit edit) const { return browse_[edit == FileEdit::DBFilename ? 0 : 1]; }
  int dpi() const { return dpi_; }
  HFONT font() const { return font_; }
  FormHandlers& handlers() { return handlers_; }

  // FormWindow: what the handlers do to the window.
  void setCaption(std::string_view text) override;
  int itemIndex() const override { return selected_; }
  void setItemIndex(int index) override;
  std::string text(FileEdit edit) const override;
  void setText(FileEdit edit, const std::string& text) override;
  void setFocus(FileEdit edit) override;
  void setEnabled(FormControl control, bool enabled) override;
  void setProgressVisible(bool visible) override;
  void resetProgress() override;
  void setProgressMax(int max) override;
  void setProgressPosition(int position) override;
  int progressPosition() const override;
  void resetInputMethods() override;
  void requestClose() override;
  void wake() override;
  void processMessagesUntil(const std::function<bool()>& done) override;
  std::string chooseFile(const FileDialogRequest& request) override;

  // Shows the window with the focus in the database path.
  void show(int showCommand = SW_SHOWNORMAL);
  // The keys the window layer answers before a message is dispatched: Esc presses btnCancel,
  // Enter a focused button, Tab and the arrows move between controls. True when it was handled.
  bool preTranslate(MSG& msg);
  // Handles every pending message of the thread; false when it met the request to quit (which
  // stays for the loop that waits for it).
  bool pump();

  // A control's rectangle in its parent's client area at `dpi` (the design is at 96).
  static RECT designedRect(Control c, int dpi);
  // The designed caption of a control (UTF-8), empty for none.
  static std::string_view designedCaption(Control c);

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void create();
  void applyDpi(int dpi);
  void arrangeItems();
  // A control's caption's size in the window's font.
  SIZE textExtent(HWND control) const;
  void command(int id, int code);
  void moveTabStop();

  HWND edit(FileEdit edit) const {
    return controls_[edit == FileEdit::DBFilename ? design::DBFilename : design::FnE_Dat];
  }

  Dialogs& dialogs_;
  Win32FileChooser chooser_;
  bool endsApplication_;
  HWND hwnd_ = nullptr;
  HWND controls_[kControlCount] = {};
  HWND items_[Kind::kCount] = {};  // one radio item per kind
  HWND browse_[2] = {};
  HFONT font_ = nullptr;
  int dpi_ = 96;
  int selected_ = -1;
  HWND focusBeforeLock_ = nullptr;
  HWND focusWhenInactive_ = nullptr;
  FormHandlers handlers_;
};

// The message loop of the program: until the main window has closed; the quit code.
int runMessageLoop(TFrmMain& FrmMain);

}  // namespace halvoris::win32
