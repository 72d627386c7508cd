#pragma once
// The main window's event handlers and operations, once for every window: the kind selection,
// the database path, the connection test, the import with its busy state, the exit button and
// the close that waits for an import's end. A window implements FormWindow and calls the entry
// points below; it holds none of this logic.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/form/form_window.h"
#include "app/form/import_road.h"
#include "common/dialogs.h"
#include "common/kinds.h"
#include "data/connection_check.h"
#include "data/unit_data.h"
#include "import/import_run.h"

namespace halvoris {

// The designed settings of a file-name edit's dialog.
struct FileEditDesign {
  std::string_view filter;  // "name|pattern|..."
  std::string_view title;
};
FileEditDesign fileEditDesign(FileEdit edit);

// The file name an edit's text stands for: the text when it names an existing file, else its
// first blank-separated word, where a word in double quotes may hold blanks and loses its quotes.
std::string fileNameOfText(const std::string& text);
// A picked path as the edit shows it: in double quotes when it holds a blank.
std::string quotedPickedPath(const std::string& path);

// Runs an event handler as the window layer does: an error it lets out is shown in a box with
// its text (errorBoxText), the title as caption and the error icon, and goes no further.
void runHandler(Dialogs& dialogs, const std::function<void()>& handler);

class FormHandlers : private ImportRoadFrontEnd, private ImportProgress {
 public:
  // The data module must exist already; nothing runs until FormCreate().
  FormHandlers(FormWindow& window, TDMData& DMData, Dialogs& dialogs);
  ~FormHandlers() override;
  FormHandlers(const FormHandlers&) = delete;
  FormHandlers& operator=(const FormHandlers&) = delete;

  // The event handlers of the design, which the window layer calls, each through the general
  // error handling.
  void FormCreate();                  // once, before the window is shown
  void RdGp_CorpTypeClick();          // the user selected a radio item
  void btnTestConnectClick();         // btnTestConnect
  void btnOKClick();                  // btnOK
  void btnCancelClick();              // btnCancel, and Esc
  void browseClicked(FileEdit edit);  // a file-name edit's browse button
  // Whether a close request may go on now. During an import it is held back, and the window is
  // asked again once the import button's handler has returned.
  bool closeQuery();

  // The operations of the design.
  void LoadDbPath();
  void SetInputEnabled(bool Enabled);

  // The chosen kind; none until the detection or the user chose one.
  std::optional<Kind> CorpKind() const { return CorpKind_; }
  const std::string& AppDir() const { return AppDir_; }
  bool DbChecked() const { return check_ && check_->DbChecked; }
  std::string DbCorpCode() const { return check_ ? check_->DbCorpCode : std::string(); }
  // From the lock to the unlock of an import.
  bool busy() const { return busy_; }
  // Inside the import button's handler.
  bool importing() const { return importing_; }

 private:
  class PathField;

  // ImportRoadFrontEnd
  void focusReport() override;
  void lock() override;
  void unlock() override;
  // ImportProgress
  void setMax(int max) override;
  void setPosition(int position) override;
  int position() const override;

  // What the handlers do; an error goes out to the handler's error handling.
  void setUp();
  void takeChosenKind();
  void testConnection();
  void importReport();

  // Selecting another item than the selected one reports a click, as the radio group does.
  void selectItem(int index);
  // CorpKind 0 at a button: nothing may be looked up without a kind.
  bool kindChosen();

  FormWindow& window_;
  TDMData& DMData_;
  Dialogs& dialogs_;
  FormDataComponents components_;                // IBQTest, IBQDB
  std::optional<tablefile::TableFile> CDS_Dat_;  // the table file being read
  std::unique_ptr<PathField> path_;
  std::unique_ptr<ConnectionCheck> check_;  // DbChecked, DbCorpCode
  std::optional<Kind> CorpKind_;
  std::string AppDir_;
  int progressMax_ = 100;
  bool busy_ = false;
  bool importing_ = false;       // inside btnOKClick
  bool closeRequested_ = false;  // a close asked for while importing
};

}  // namespace halvoris
