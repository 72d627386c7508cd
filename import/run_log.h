#pragma once
// The run log: one record per import, appended to a UTF-8 text file that a person can read.
// Support asks for it when a user reports a failure.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/dialogs.h"
#include "common/kinds.h"

namespace halvoris {

namespace db {
class Database;
}

struct TableRecord {
  std::string table;
  std::int64_t rowsRead = 0;
  std::int64_t rowsInserted = 0;
  std::string road;  // how its rows went (blocks or one by one, how the generator moved)
};

struct RunRecord {
  std::string start, end;  // local time, "YYYY-MM-DD HH:MM:SS"
  int kind = 0;
  std::string kindCaption;
  std::string database;  // the path as opened, in UTF-8
  std::string server;    // what the server is, as the import's road was chosen by it
  std::string report;    // in UTF-8
  std::optional<std::uintmax_t> reportSize;
  std::optional<std::string> reportSha256;
  std::vector<TableRecord> tables;  // each table copied, in catalogue order
  bool succeeded = false;
  std::string message;  // the message shown at the end
  Detail detail;
};

// Every record begins with a line that starts with this; no other line does.
inline constexpr std::string_view kRecordMark = "==== ";
// The log never grows past this; older records are dropped first.
inline constexpr std::uintmax_t kRunLogLimit = 4u << 20;

// A run's record as it starts: now, the kind, the database as opened and its server, and the
// archive the run reads (`sourcePath`, in the platform's encoding) with its size.
RunRecord startRunRecord(Kind kind, const db::Database& database, const std::string& sourcePath);
std::string formatRunRecord(const RunRecord& record);

// $XDG_STATE_HOME/halvoris/import.log, or %LOCALAPPDATA%\Halvoris\import.log on Windows.
std::string defaultRunLogPath();

// Appends the record, creating the folder and the file as needed; when the file would pass
// `limit` bytes, the oldest records are dropped until the newest take at most half of it. The
// record is written whole or not at all: a write that fails midway (a full disk) is cut off
// again. A log that cannot be written never fails an import. Returns whether the record was
// written; where not, `failure` (when given) gets why, in UTF-8.
bool appendRunRecord(const std::string& path, const RunRecord& record, std::uintmax_t limit = kRunLogLimit,
                     std::string* failure = nullptr) noexcept;

// What the server is, which decided the statements of a run: its name, its own version text, and
// the legacy authentication where the server took no other. Empty when not connected.
std::string serverLine(const db::Database& database);

}  // namespace halvoris
