/*
 * Parses the options of the test, import and restore commands and runs them. Each command creates
 * its console dialogs and a Session, then works inside guarded, which turns exceptions into a
 * message and a failure code. start fills the Session in a fixed order and reports a refusal
 * through exitCode, so each command must look at that before it uses the kind, path or data
 * module. Import and restore then hand over to runImportRoad and runRestoreRoad.
 */
#include "app/cli_commands.h"

#include <unistd.h>

#include <functional>
#include <iostream>

#include "app/app_texts.h"
#include "app/console_dialogs.h"
#include "app/import_road.h"
#include "common/app_dir.h"
#include "common/formats.h"
#include "common/named_mutex.h"
#include "common/settings.h"
#include "common/shown_path.h"
#include "data/connection_check.h"
#include "data/engine_detail.h"

namespace halvoris {

// On false, `error` holds the reason and `o` may be partly filled, so the caller must not go on
// with it.
bool parseCliOptions(const std::string& command, const std::vector<std::string>& args, CliOptions& o,
                     std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i onto the value, so the loop does not read it as an option. With "--db" as the last
    // argument there is no value, and the error names the option.
    auto next = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--kind") {
      if (!next(v)) return false;
      // The kind is assigned inside the condition: "3" gives fromNumber(3), and an empty result is
      // refused. "12" fails on length before any conversion.
      if (v.size() != 1 || !(o.kind = Kind::fromNumber(v[0] - '0'))) {
        error = "--kind takes 1 to 5";
        return false;
      }
    } else if (a == "--db") {
      if (!next(v)) return false;
      o.db = v;
    } else if (a == "--report" && command == "import") {
      if (!next(v)) return false;
      o.report = v;
    } else if (a == "--from" && command == "restore") {
      if (!next(v)) return false;
      o.from = v;
    } else if (a == "--yes" && (command == "import" || command == "restore")) {
      o.yes = true;
    } else if (a == "--dry-run" && command == "import") {
      o.dryRun = true;
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  // Waits until all arguments are read, since --report may stand anywhere among them.
  if (command == "import" && !o.report) {
    error = "import needs --report FILE";
    return false;
  }
  if (command == "restore" && !o.from) {
    error = "restore needs --from FILE";
    return false;
  }
  return true;
}

namespace {

// A database path held in memory: the command line's stand-in for the window's edit.
class PathValue : public DbPathField {
 public:
  std::string text() const override { return text_; }
  void setText(const std::string& t) override { text_ = t; }
  void setFocus() override {}

 private:
  std::string text_;
};

// What both commands do before their own work; on a refusal `exitCode` is set.
struct Session {
  // Declared first and so destroyed last: the data module is gone before the guard is released.
  std::optional<NamedMutex> guard;
  std::unique_ptr<TDMData> dm;
  FormDataComponents form;
  PathValue path;
  std::optional<Kind> kind;
  // Negative means the start succeeded; 0 or more is the code to exit with at once.
  int exitCode = -1;
};

// Each step relies on the one before, and a refusal leaves the later members unset.
void start(const CliOptions& o, Dialogs& dialogs, Session& s) {
  s.guard.emplace(kProgramMutexName);
  if (s.guard->alreadyExisted()) {
    dialogs.showMessage(kAlreadyRunning, kDuplicateRunCaption, MessageIcon::Warning);
    s.exitCode = kExitFailed;
    return;
  }
  ApplyLocaleFormats();
  try {
    s.dm = std::make_unique<TDMData>();
  } catch (const std::exception& e) {
    // Printed straight to standard output, without the "caption: text" form of the dialogs.
    std::cout << "Application Error: " << e.what() << std::endl;
    s.exitCode = kExitFailed;
    return;
  }
  // Must come before the commands dereference the queries in s.form.
  s.dm->BindDataComponents(s.form);
  // --kind wins over the installed edition; with neither, the command is refused.
  s.kind = o.kind ? o.kind : detectInstalledEdition();
  if (!s.kind) {
    dialogs.showMessage(kChooseKind, messages::kInfo, MessageIcon::Warning);
    s.exitCode = kExitFailed;
    return;
  }
  // The setting is read only when --db is absent. Its keys depend on the kind, so this must follow
  // the check above.
  s.path.setText(o.db ? *o.db : ReadSystemSetting("DBLocPath", SystemKeys(*s.kind)));
}

// The command line has no window to lock.
class NoFrontEnd : public ImportRoadFrontEnd {
 public:
  void focusReport() override {}
  void lock() override {}
  void unlock() override {}
};

// A progress line per table on standard error, when that is a terminal.
class StderrProgress : public ImportProgress {
 public:
  explicit StderrProgress(bool show) : show_(show) {}
  void setMax(int max) override { max_ = max; }
  void setPosition(int position) override { position_ = position; }
  int position() const override { return position_; }
  void copying(int entry, int entries, std::string_view table) override {
    if (show_) std::cerr << "[" << entry << "/" << entries << "] " << table << std::endl;
  }

 private:
  bool show_;
  // position() gives 1 until setPosition is first called.
  int max_ = 100, position_ = 1;
};

// Returns the body's own code unchanged. Only exceptions derived from std::exception are caught
// and become kExitFailed.
int guarded(Dialogs& dialogs, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    // What the window's general error handling would show.
    dialogs.showMessage(errorBoxText(e.what()), kAppTitle, MessageIcon::Error);
    return kExitFailed;
  }
}

}  // namespace

int runTestCommand(const CliOptions& o) {
  // The last argument is fixed at false because the parser accepts --yes only for import and
  // restore.
  ConsoleDialogs dialogs(std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO), false);
  // Lives outside the guarded body, so the guard is still held while an error message is shown.
  Session s;
  return guarded(dialogs, [&] {
    start(o, dialogs, s);
    if (s.exitCode >= 0) return s.exitCode;
    ConnectionCheck check(*s.dm, *s.form.IBQTest, s.path, dialogs);
    // A refused path length ends the command before any connection is tried.
    if (!check.CheckDbPathLength()) return kExitFailed;
    return check.ConnectDatabase(*s.kind, kModeTest) ? kExitOk : kExitFailed;
  });
}

int runImportCommand(const CliOptions& o) {
  ConsoleDialogs dialogs(std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO), o.yes);
  Session s;
  return guarded(dialogs, [&] {
    start(o, dialogs, s);
    if (s.exitCode >= 0) return s.exitCode;
    ConnectionCheck check(*s.dm, *s.form.IBQTest, s.path, dialogs);
    std::optional<tablefile::TableFile> CDS_Dat;
    StderrProgress progress(::isatty(STDERR_FILENO));
    // Refers to objects inside the session, so the run must not outlive `s`.
    ImportRun run{{s.dm->IBDatabase, *s.form.IBQTest, *s.form.IBQDB, CDS_Dat},
                  s.dm->IBTransaction,
                  dialogs,
                  progress,
                  executableDir(),
                  {},
                  {}};
    NoFrontEnd frontEnd;
    const RoadOutcome outcome = runImportRoad(*s.kind, *o.report, check, run, dialogs, frontEnd, o.dryRun);
    // Both a real import and a finished dry run succeed; any other outcome gives 1.
    return outcome == RoadOutcome::Imported || outcome == RoadOutcome::Previewed ? kExitOk : kExitFailed;
  });
}

int runRestoreCommand(const CliOptions& o) {
  ConsoleDialogs dialogs(std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO), o.yes);
  Session s;
  return guarded(dialogs, [&] {
    start(o, dialogs, s);
    if (s.exitCode >= 0) return s.exitCode;
    // Recognised by its record entry, never by its name.
    const std::optional<SafetyRecord> record = readSafetyRecord(*o.from);
    // Comes before the connection check, so a wrong file is refused without reaching for the
    // database.
    if (!record) {
      dialogs.showMessage(
          messages::kNotASafetyCopy, messages::kInfo, MessageIcon::Warning,
          {"文件: " + shownPath(*o.from),
           "原因: 其中没有安全副本的记录（" + std::string(kSafetyRecordEntry) + "），或者文件读不出。"});
      return kExitFailed;
    }
    ConnectionCheck check(*s.dm, *s.form.IBQTest, s.path, dialogs);
    std::optional<tablefile::TableFile> CDS_Dat;
    StderrProgress progress(::isatty(STDERR_FILENO));
    RestoreRun run{{s.dm->IBDatabase, *s.form.IBQTest, *s.form.IBQDB, CDS_Dat},
                   s.dm->IBTransaction,
                   dialogs,
                   progress,
                   executableDir(),
                   {}};
    NoFrontEnd frontEnd;
    // The record read above goes along with the path.
    const RoadOutcome outcome = runRestoreRoad(*s.kind, *o.from, *record, check, run, dialogs, frontEnd);
    return outcome == RoadOutcome::Restored ? kExitOk : kExitFailed;
  });
}

}  // namespace halvoris
