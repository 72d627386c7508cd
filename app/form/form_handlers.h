#pragma once
// The main window's event handlers and operations, once for every window: the kind selection,
// the database path, the connection test, the import with its busy state (the run itself on a
// thread of its own, so that the window keeps answering), the exit button and the close that asks
// whether to cancel a running import. A window implements FormWindow and calls the entry points
// below; it holds none of this logic.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/form/form_window.h"
#include "app/form/import_road.h"
#include "app/form/stop_signals.h"
#include "app/form/window_tasks.h"
#include "common/dialogs.h"
#include "common/kinds.h"
#include "data/connection_check.h"
#include "data/stop_switch.h"
#include "data/unit_data.h"
#include "import/import_run.h"
#include "import/run_session.h"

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

inline constexpr std::string_view kCancelImportQuestion = "正在导入数据，是否取消导入？";

class FormHandlers : private ImportRoadFrontEnd {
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
  // Whether a close request may go on now. While an import runs the user is asked whether to
  // cancel it; Yes asks the run to stop, and the window stays open for the next try either way.
  bool closeQuery();
  // The session is about to end (log-off, shut-down): a running import is asked to stop, without
  // asking the user. Returns at once.
  void sessionEnding(StopCause cause);
  // The session ends now: a running import is stopped, no box is shown any more, and this
  // returns once the run has ended (its rollback done).
  void sessionEnds(StopCause cause);
  // The window's thread, when woken: runs what the import's thread handed over.
  void runPosted() { tasks_.runPending(); }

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
  // An import or a restore runs on its own thread.
  bool running() const { return running_; }

 private:
  class PathField;
  class RunProgress;

  // ImportRoadFrontEnd
  void focusReport() override;
  void lock() override;
  void unlock() override;
  bool carryOut(const std::function<bool()>& run) override;
  void ended(const RunResult& result) override;

  // What the handlers do; an error goes out to the handler's error handling.
  void setUp();
  void takeChosenKind();
  void testConnection();
  void importReport();

  // The run's thread: the run is being stopped by a signal to the process.
  bool stoppingForSignal() const;
  void prepareRun(ReplacingRun& run);
  // Selecting another item than the selected one reports a click, as the radio group does.
  void selectItem(int index);
  // CorpKind 0 at a button: nothing may be looked up without a kind.
  bool kindChosen();

  FormWindow& window_;
  TDMData& DMData_;
  Dialogs& dialogs_;
  RunSession session_;  // the statements and the table file of the connection check and the runs
  std::unique_ptr<PathField> path_;
  std::unique_ptr<ConnectionCheck> check_;  // DbChecked, DbCorpCode
  std::optional<Kind> CorpKind_;
  std::string AppDir_;
  WindowTasks tasks_;  // from the run's thread to the window's
  WindowThreadDialogs runDialogs_;
  std::unique_ptr<StopSwitch> stop_;  // one per run: a late request never reaches the next
  // Outside a run a signal that ends the process ends it (the client library, once it has
  // attached, would otherwise swallow SIGTERM); during a run it stops the run.
  StopSwitch idle_;
  std::optional<StopSignals> signals_;
  bool busy_ = false;
  bool importing_ = false;       // inside btnOKClick
  bool running_ = false;         // the run's thread is going
  bool asking_ = false;          // the cancel question is open
  bool closeRequested_ = false;  // a close to make once the import button's handler ends
  std::mutex endMutex_;
  std::condition_variable runEndedSignal_;
  bool runEnded_ = false;
};

}  // namespace halvoris
