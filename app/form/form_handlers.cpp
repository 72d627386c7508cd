#include "app/form/form_handlers.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/form/app_texts.h"
#include "common/app_dir.h"
#include "common/native_path.h"
#include "common/settings.h"

namespace halvoris {

FileEditDesign fileEditDesign(FileEdit edit) {
  if (edit == FileEdit::DBFilename) return {"Interbase数据库(*.gdb)|*.gdb|All files (*.*)|*.*", "浏览目录"};
  return {"*.dat|*.dat", "Browse"};  // the file-name edit's default title
}

std::string fileNameOfText(const std::string& text) {
  std::error_code ec;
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

std::string quotedPickedPath(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : '"' + path + '"';
}

namespace {
void showError(Dialogs& dialogs, std::string_view message) {
  dialogs.showMessage(errorBoxText(message), kAppTitle, MessageIcon::Error);
}
}  // namespace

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

FormHandlers::FormHandlers(FormWindow& window, TDMData& DMData, Dialogs& dialogs)
    : window_(window), DMData_(DMData), dialogs_(dialogs) {}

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
    if (!current.filename().empty()) {
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(current, ec);
      if (!ec) request.folder = nativeFromPath(absolute.parent_path());
    }
    const std::string chosen = window_.chooseFile(request);
    if (chosen.empty()) return;
    window_.setText(edit, quotedPickedPath(chosen));
    window_.setFocus(edit);
  });
}

bool FormHandlers::closeQuery() {
  if (!importing_) return true;
  closeRequested_ = true;
  return false;
}

void FormHandlers::setUp() {
  window_.setCaption(kAppTitle);
  DMData_.BindDataComponents(components_);
  path_ = std::make_unique<PathField>(window_);
  check_ = std::make_unique<ConnectionCheck>(DMData_, *components_.IBQTest, *path_, dialogs_);
  window_.resetInputMethods();
  CorpKind_.reset();
  DMData_.CloseDatabase();
  AppDir_ = executableDir();
  CorpKind_ = detectInstalledEdition();
  // Moving the selection off the designed first item reports a click, which loads the path too.
  selectItem(CorpKind_ ? CorpKind_->number() - 1 : -1);
  if (CorpKind_) LoadDbPath();
}

void FormHandlers::selectItem(int index) {
  const int before = window_.itemIndex();
  window_.setItemIndex(index);
  if (index >= 0 && index != before) takeChosenKind();
}

void FormHandlers::takeChosenKind() {
  CorpKind_ = Kind::fromNumber(window_.itemIndex() + 1);
  if (CorpKind_) LoadDbPath();
}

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
  // A close asked for while the unpacking lets messages through waits for the import's end.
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
  // A safety copy chosen as the report is put back instead; its record tells it, never its name.
  if (const std::optional<SafetyRecord> record = readSafetyRecord(report)) {
    RestoreRun run{{DMData_.IBDatabase, *components_.IBQTest, *components_.IBQDB, CDS_Dat_},
                   DMData_.IBTransaction,
                   dialogs_,
                   *this,
                   AppDir_,
                   [this] { window_.letMessagesThrough(); }};
    runRestoreRoad(*CorpKind_, report, *record, *check_, run, dialogs_, *this);
    return;
  }
  ImportRun run{{DMData_.IBDatabase, *components_.IBQTest, *components_.IBQDB, CDS_Dat_},
                DMData_.IBTransaction,
                dialogs_,
                *this,
                AppDir_,
                [this] { window_.letMessagesThrough(); },
                {}};
  runImportRoad(*CorpKind_, report, *check_, run, dialogs_, *this);
}

void FormHandlers::SetInputEnabled(bool Enabled) {
  for (FormControl c :
       {FormControl::Panel3, FormControl::Panel2, FormControl::Panel1, FormControl::btnTestConnect, FormControl::btnOK})
    window_.setEnabled(c, Enabled);
}

void FormHandlers::focusReport() { window_.setFocus(FileEdit::FnE_Dat); }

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

void FormHandlers::setMax(int max) {
  progressMax_ = max;
  window_.setProgressMax(max);
}

void FormHandlers::setPosition(int position) {
  // The bar keeps a position inside its range, as the system's progress bar does.
  window_.setProgressPosition(std::clamp(position, 1, std::max(1, progressMax_)));
}

int FormHandlers::position() const { return window_.progressPosition(); }

}  // namespace halvoris
