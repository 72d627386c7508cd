#pragma once
// What the command line's database commands share: the single-copy guard, the data module, the
// kind and the database path they work on, and the general error handling.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/cli/options.h"
#include "app/form/import_road.h"
#include "common/app_dir.h"
#include "common/dialogs.h"
#include "common/kinds.h"
#include "common/named_mutex.h"
#include "data/connection_check.h"
#include "data/unit_data.h"
#include "import/run_session.h"

namespace halvoris {

// A database path held in memory: the command line's stand-in for the window's edit.
class PathValue : public DbPathField {
 public:
  std::string text() const override { return text_; }
  void setText(const std::string& t) override { text_ = t; }
  void setFocus() override {}

 private:
  std::string text_;
};

// What a database command works with once it has started: the guard held, the data module made,
// the kind and the database path chosen.
struct Session {
  std::optional<NamedMutex> guard;
  std::unique_ptr<TDMData> dm;
  std::optional<RunSession> engine;  // after dm: its statements go before the connection
  PathValue path;
  std::optional<Kind> kind;
  // Asked by the signals (or console events) to stop the run; the commands give it to their run.
  StopSwitch stop;
};

// The command that puts the safety copy `copyPath` back, as the user runs it in the platform's
// shell (without --yes); the database is named when `dbPath` is given. The paths are native.
std::string restoreCommandLine(Kind kind, const std::optional<std::string>& dbPath, const std::string& copyPath);
// Gives `run` the session's stop switch and the restore command for the way back.
void prepareRun(Session& s, ReplacingRun& run);
// The exit code of a run that has ended: 128 + the signal's number when it was cancelled by one.
// `ran`: what the run handed back, when the road got as far as the run.
int runExitCode(bool succeeded, const std::optional<RunResult>& ran);

// Runs a database command over the console's boxes (a confirmation answered Yes without asking
// when `answerYes`): the session is started, then `body` runs and gives the exit code. A refusal
// at the start fails the command; an error let out is shown as the window's general error
// handling shows it, and the command has failed.
int runInSession(const CliOptions& options, bool answerYes, const std::function<int(Session&, Dialogs&)>& body);

// The command line has no window to lock.
class NoFrontEnd : public ImportRoadFrontEnd {
 public:
  void focusReport() override {}
  void lock() override {}
  void unlock() override {}
  void ended(const RunResult& result) override { ran = result; }

  std::optional<RunResult> ran;
};

// A progress line per table on standard error, when that is a terminal.
class StderrProgress : public ImportProgress {
 public:
  StderrProgress();  // shows the lines when standard error is a terminal
  void setMax(int max) override { max_ = max; }
  void setPosition(int position) override { position_ = position; }
  int position() const override { return position_; }
  void copying(int entry, int entries, std::string_view table) override;

 private:
  bool show_;
  int max_ = 100, position_ = 1;
};

// What a command's run is made of: the connection check over the session's path, the progress
// on standard error, the run (an ImportRun or a RestoreRun) with the session's stop switch and
// way back, and no window.
template <class Run>
struct CommandRun {
  CommandRun(Session& s, Dialogs& dialogs)
      : check(*s.dm, s.engine->IBQTest(), s.path, dialogs), run{*s.engine, dialogs, progress, executableDir()} {
    prepareRun(s, run);
  }
  // The exit code once the road has ended; `succeeded` is the road's own verdict.
  int exitCode(bool succeeded) const { return runExitCode(succeeded, frontEnd.ran); }

  ConnectionCheck check;
  StderrProgress progress;
  Run run;
  NoFrontEnd frontEnd;
};

}  // namespace halvoris
