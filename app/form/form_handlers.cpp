#include "app/form/form_handlers.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/form/app_texts.h"
#include "app/form/stop_signals.h"
#include "common/app_dir.h"
#include "common/native_path.h"
#include "common/settings.h"

namespace halvoris {

FileEditDesign fileEditDesign(FileEdit edit) {
  if (edit == FileEdit::DBFilename) return {"Interbase数据库(*.gdb)|*.gdb|All files (*.*)|*.*", "浏览目录"};
  return {"*.dat|*.dat", "Browse"};  // the file-name edit's default title
}

// Blanks inside an unquoted name survive only if the whole text names an existing file. Otherwise
// `a b.dat` gives `a`, `"a b.dat" x` gives `a b.dat`, and an opening quote without a partner takes
// the rest of the text. Empty or all-blank text gives an empty name.
std::string fileNameOfText(const std::string& text) {
  std::error_code ec;
  // A directory is not a regular file, so its path goes on to the word splitting. The error code
  // keeps a failed lookup from throwing.
  if (!text.empty() && std::filesystem::is_regular_file(pathFromNative(text), ec)) return text;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '"') {
    const std::size_t end = text.find('"', i + 1);
    return end == std::string::npos ? text.substr(i + 1) : text.substr(i + 1, end - i - 1);
  }
  const std::size_t end = text.find(' ', i);
  return end == std::string::npos ? text.substr(i) : text.substr(i, end - i);
}

// The quotes let fileNameOfText give back the whole path even when the file no longer exists.
std::string quotedPickedPath(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : '"' + path + '"';
}

namespace {
void showError(Dialogs& dialogs, std::string_view message) {
  dialogs.showMessage(errorBoxText(message), kAppTitle, MessageIcon::Error);
}
}  // namespace

// An exception ends the handler at the step that threw; what it had already changed stays unless a
// destructor puts it back.
void runHandler(Dialogs& dialogs, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    showError(dialogs, e.what());
  } catch (...) {
    showError(dialogs, "Unknown error");
  }
}

// The database path edit as the connection check sees it.
class FormHandlers::PathField : public DbPathField {
 public:
  explicit PathField(FormWindow& window) : window_(window) {}
  std::string text() const override { return window_.text(FileEdit::DBFilename); }
  void setText(const std::string& text) override { window_.setText(FileEdit::DBFilename, text); }
  void setFocus() override { window_.setFocus(FileEdit::DBFilename); }

 private:
  FormWindow& window_;
};

// The progress bar as the run drives it from its own thread: the bar is set on the window's
// thread, and the run reads back the position it set.
class FormHandlers::RunProgress : public ImportProgress {
 public:
  RunProgress(FormWindow& window, WindowTasks& tasks)
      : window_(window), tasks_(tasks), position_(window.progressPosition()) {}
  void setMax(int max) override {
    max_ = max;
    tasks_.post([&window = window_, max] { window.setProgressMax(max); });
  }
  void setPosition(int position) override {
    // The bar keeps a position inside its range, as the system's progress bar does.
    position_ = std::clamp(position, 1, std::max(1, max_));
    tasks_.post([&window = window_, p = position_] { window.setProgressPosition(p); });
  }
  int position() const override { return position_; }

 private:
  FormWindow& window_;
  WindowTasks& tasks_;
  int max_ = 100;
  int position_;
};

FormHandlers::FormHandlers(FormWindow& window, TDMData& DMData, Dialogs& dialogs)
    : window_(window),
      DMData_(DMData),
      dialogs_(dialogs),
      session_(DMData),
      tasks_([&window] { window.wake(); }),
      // Nobody may be there to answer once a signal asks the process to end: the run's boxes then
      // go to the standard error stream.
      runDialogs_(tasks_, dialogs, [this] { return stoppingForSignal(); }) {
  signals_.emplace(idle_);
}

// Defined here because destroying the unique_ptr needs PathField's full type, which the header
// only declares.
FormHandlers::~FormHandlers() = default;

void FormHandlers::FormCreate() {
  runHandler(dialogs_, [this] { setUp(); });
}
void FormHandlers::RdGp_CorpTypeClick() {
  runHandler(dialogs_, [this] { takeChosenKind(); });
}
void FormHandlers::btnTestConnectClick() {
  runHandler(dialogs_, [this] { testConnection(); });
}
void FormHandlers::btnOKClick() {
  runHandler(dialogs_, [this] { importReport(); });
}
void FormHandlers::btnCancelClick() {
  runHandler(dialogs_, [this] { window_.requestClose(); });
}

void FormHandlers::browseClicked(FileEdit edit) {
  runHandler(dialogs_, [&] {
    const FileEditDesign design = fileEditDesign(edit);
    FileDialogRequest request{edit, std::string(design.title), std::string(design.filter), {}};
    // The dialog opens in the folder of the file the edit names.
    const std::filesystem::path current = pathFromNative(fileNameOfText(window_.text(edit)));
    // Empty text, or a path ending in a separator, has no file name; the folder then stays empty
    // and the dialog chooses its own. A relative name is resolved against the working directory.
    if (!current.filename().empty()) {
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(current, ec);
      if (!ec) request.folder = nativeFromPath(absolute.parent_path());
    }
    const std::string chosen = window_.chooseFile(request);
    // A cancelled dialog leaves both the text and the focus as they were.
    if (chosen.empty()) return;
    window_.setText(edit, quotedPickedPath(chosen));
    window_.setFocus(edit);
  });
}

bool FormHandlers::closeQuery() {
  if (!importing_) return true;
  if (!running_) {
    // The road's own checks and questions: the close waits for the handler's end.
    closeRequested_ = true;
    return false;
  }
  if (asking_ || stop_->asked()) return false;  // asked already; a stop or the commit is on its way
  asking_ = true;
  tasks_.holdBoxes(true);  // the run's outcome waits until the question is answered
  bool cancel = false;
  runHandler(dialogs_, [&] {
    cancel = dialogs_.askYesNo(kCancelImportQuestion, messages::kConfirmCaption, MessageIcon::Warning);
  });
  tasks_.holdBoxes(false);
  asking_ = false;
  // Too late once the commit has begun: the run then tells its outcome itself.
  if (cancel) stop_->request(StopCause::WindowClosed);
  window_.wake();
  return false;
}

void FormHandlers::sessionEnding(StopCause cause) {
  if (running_) stop_->request(cause);
}

void FormHandlers::sessionEnds(StopCause cause) {
  if (!running_) return;
  stop_->request(cause);
  // Nobody is there to read a box: the run's boxes and questions no longer wait for the window.
  tasks_.shutBoxes();
  {
    std::unique_lock lock(endMutex_);
    runEndedSignal_.wait(lock, [this] { return runEnded_; });
  }
  // Where the session's end is called off after all, the window goes on as before; the ended run's
  // boxes are not shown.
  tasks_.runPending();
  tasks_.reopenBoxes();
}

void FormHandlers::setUp() {
  window_.setCaption(kAppTitle);
  path_ = std::make_unique<PathField>(window_);
  check_ = std::make_unique<ConnectionCheck>(DMData_, session_.IBQTest(), *path_, dialogs_);
  window_.resetInputMethods();
  CorpKind_.reset();
  DMData_.CloseDatabase();
  AppDir_ = executableDir();
  CorpKind_ = detectInstalledEdition();
  // Moving the selection off the designed first item reports a click, which loads the path too.
  selectItem(CorpKind_ ? CorpKind_->number() - 1 : -1);
  if (CorpKind_) LoadDbPath();
}

// setItemIndex reports no click, so the old index is read first and compared here. Moving from 0
// to 2 takes kind number 3; moving to -1 runs no click.
void FormHandlers::selectItem(int index) {
  const int before = window_.itemIndex();
  window_.setItemIndex(index);
  if (index >= 0 && index != before) takeChosenKind();
}

void FormHandlers::takeChosenKind() {
  CorpKind_ = Kind::fromNumber(window_.itemIndex() + 1);
  if (CorpKind_) LoadDbPath();
}

// Callers must make sure a kind is set, since CorpKind_ is dereferenced without a test.
void FormHandlers::LoadDbPath() {
  window_.setText(FileEdit::DBFilename, ReadSystemSetting("DBLocPath", SystemKeys(*CorpKind_)));
}

bool FormHandlers::kindChosen() {
  if (CorpKind_) return true;
  dialogs_.showMessage(kChooseKind, messages::kInfo, MessageIcon::Warning);
  return false;
}

namespace {
// Idle, the window holds no attachment and no transaction, so that another program (or an
// embedded engine's exclusive open) can use the database meanwhile; every check connects anew.
struct DetachWhenIdle {
  TDMData& dm;
  ~DetachWhenIdle() {
    try {
      dm.CloseDatabase();
    } catch (const std::exception&) {
      // The attachment is given up either way; the next check connects anew.
    }
  }
};
}  // namespace

void FormHandlers::testConnection() {
  if (!kindChosen()) return;
  DetachWhenIdle detach{DMData_};
  if (check_->CheckDbPathLength()) check_->ConnectDatabase(*CorpKind_, kModeTest);
}

void FormHandlers::importReport() {
  if (!kindChosen()) return;
  // A close asked for during the road's checks and questions (their boxes let messages through)
  // waits for the import's end.
  struct Importing {
    FormHandlers& f;
    explicit Importing(FormHandlers& form) : f(form) { f.importing_ = true; }
    ~Importing() {
      f.importing_ = false;
      if (f.closeRequested_) {
        f.closeRequested_ = false;
        f.window_.requestClose();
      }
    }
  } importing(*this);
  DetachWhenIdle detach{DMData_};
  const std::string report = fileNameOfText(window_.text(FileEdit::FnE_Dat));
  // The run works on its own thread: its boxes and its progress reach the window through tasks.
  stop_ = std::make_unique<StopSwitch>();
  RunProgress progress(window_, tasks_);
  // A safety copy chosen as the report is put back instead; its record tells it, never its name.
  if (const std::optional<SafetyRecord> record = readSafetyRecord(report)) {
    RestoreRun run{session_, runDialogs_, progress, AppDir_};
    prepareRun(run);
    runRestoreRoad(*CorpKind_, report, *record, *check_, run, dialogs_, *this);
    return;
  }
  ImportRun run{session_, runDialogs_, progress, AppDir_};
  prepareRun(run);
  runImportRoad(*CorpKind_, report, *check_, run, dialogs_, *this);
}

void FormHandlers::prepareRun(ReplacingRun& run) {
  run.stopSwitch = stop_.get();
  // The window's own way back: a safety copy chosen as the report is put back.
  run.restoreAdvice = [](const std::string&) {
    return std::string("在本窗口中恢复：把这个安全副本选作上报数据文件，再点“数据导入”。");
  };
}

void FormHandlers::ended(const RunResult& result) {
  // A signal asked the process to end: the run has rolled back, and now the window goes.
  if (result.stoppedBy && stopCauseSignal(*result.stoppedBy) != 0) closeRequested_ = true;
}

bool FormHandlers::carryOut(const std::function<bool()>& run) {
  bool result = false;
  std::exception_ptr error;
  {
    std::lock_guard lock(endMutex_);
    runEnded_ = false;
  }
  auto work = [&] {
    try {
      result = run();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(endMutex_);
      runEnded_ = true;
    }
    runEndedSignal_.notify_all();
    window_.wake();
  };
  running_ = true;
  // While the run goes, a signal that would end the process (SIGTERM from a log-out or "End
  // Process", SIGINT, SIGHUP) asks the run to stop instead; outside a run it ends the process.
  struct Signals {
    std::optional<StopSignals>& watcher;
    StopSwitch& idle;
    Signals(std::optional<StopSignals>& w, StopSwitch& run, StopSwitch& i) : watcher(w), idle(i) {
      watcher.reset();
      watcher.emplace(run);
    }
    ~Signals() {
      watcher.reset();
      watcher.emplace(idle);
    }
  } signals(signals_, *stop_, idle_);
  std::thread worker;
  try {
    worker = std::thread(work);
  } catch (const std::system_error&) {
    work();  // no thread to be had: the run goes on here, and the window waits for it
  }
  // The run's thread is waited for however the loop is left. Left by an error, the window's loop
  // no longer shows the run's boxes: they are shut until the run has ended, then open again for
  // the next run.
  struct Join {
    std::thread& worker;
    WindowTasks& tasks;
    bool& running;
    ~Join() {
      if (worker.joinable()) {
        tasks.shutBoxes();
        worker.join();
        tasks.reopenBoxes();
      }
      running = false;
    }
  } join{worker, tasks_, running_};
  window_.processMessagesUntil([this] {
    std::lock_guard lock(endMutex_);
    return runEnded_;
  });
  if (worker.joinable()) worker.join();
  running_ = false;
  tasks_.runPending();  // the last progress and the outcome's box
  if (error) std::rethrow_exception(error);
  return result;
}

bool FormHandlers::stoppingForSignal() const {
  const std::optional<StopCause> cause = stop_ ? stop_->cause() : std::nullopt;
  return cause && stopCauseSignal(*cause) != 0;
}

// btnCancel is left out, so it stays usable during an import; its close request is then held by
// closeQuery.
void FormHandlers::SetInputEnabled(bool Enabled) {
  for (FormControl c :
       {FormControl::Panel3, FormControl::Panel2, FormControl::Panel1, FormControl::btnTestConnect, FormControl::btnOK})
    window_.setEnabled(c, Enabled);
}

void FormHandlers::focusReport() { window_.setFocus(FileEdit::FnE_Dat); }

// The bar is emptied before it is shown, so it does not appear with the last run's position.
void FormHandlers::lock() {
  dialogs_.setCursor(ScreenCursor::HourGlass);
  window_.resetProgress();  // below the minimum of 1: the bar shows empty
  window_.setProgressVisible(true);
  SetInputEnabled(false);
  busy_ = true;
}

void FormHandlers::unlock() {
  busy_ = false;
  SetInputEnabled(true);
  window_.setProgressVisible(false);
  dialogs_.setCursor(ScreenCursor::Default);
}

}  // namespace halvoris
