#pragma once
// The import run: unpack the report, check that it belongs to the connected database's
// enterprise (and, for kind 1, is not of a newer schema generation), empty the kind's tables,
// copy the catalogue's entries, and commit, or roll back on any failure. One message box tells
// the outcome.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/dialogs.h"
#include "common/kinds.h"
#include "import/safety_copy.h"
#include "import/table_copy.h"

namespace halvoris {

// The progress bar as the run drives it.
class ImportProgress {
 public:
  virtual ~ImportProgress() = default;
  virtual void setMax(int max) = 0;
  virtual void setPosition(int position) = 0;
  virtual int position() const = 0;
  // Before each catalogue entry is copied (for a progress line; the bar ignores it).
  virtual void copying(int /*entry*/, int /*entries*/, std::string_view /*tableName*/) {}
};

// A failure of the run, raised with one of the tags below as its message.
class ImportFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace tags {
inline constexpr const char* kZip = "Zip Error";
inline constexpr const char* kFullCorpCode = "FullCorpCode Error";
inline constexpr const char* kDatVersion = "Dat Version Error";
inline constexpr const char* kDel = "Del Error";
inline constexpr const char* kInsert = "Insert Error";
inline constexpr const char* kSafetyCopy = "Safety Copy Error";  // the rows to be replaced could not be saved
}  // namespace tags

// The first half of the failure message for an exception's message (exact, case-sensitive);
// anything else is unexpected.
std::string_view failurePrefix(std::string_view message);
inline constexpr std::string_view kImportFailed = "数据导入失败！";
inline constexpr std::string_view kImportSucceeded = "数据导入成功！";

struct ImportRun {
  CopyComponents components;
  db::Transaction& transaction;
  Dialogs& dialogs;
  ImportProgress& progress;
  std::string appDir;                        // ends in the platform's separator
  std::function<void()> letMessagesThrough;  // while the archive is unpacked

  // Where the run log goes; empty: the user's state folder (defaultRunLogPath).
  std::string logPath = {};

  // For tests and diagnostics: the reason behind the last failure, in English.
  std::string lastError = {};
  // The lines of cause shown beside the last failure's message; after a success, the lines that
  // name the safety copy.
  Detail detail = {};

  // Where the safety copies go; empty: the user's state folder (defaultSafetyFolder).
  std::string safetyFolder = {};
  // The copy of the rows that the last run replaced, once written.
  std::optional<SafetyCopy> safetyCopy = {};

  bool RunImport(Kind kind, const std::string& reportPath, const std::string& DbCorpCode, int DbSchemaVersion);
};

}  // namespace halvoris
