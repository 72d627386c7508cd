#pragma once
// The safety copy: before an import (or a restore) deletes the kind's rows, every table that the
// purge empties is read in the run's own transaction and written as a report data file of the
// tool's own (a ZIP archive of table files, one per table) with one record entry that says what
// was copied. A restore puts such a copy back.

#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/dialogs.h"
#include "common/kinds.h"
#include "data/client/statement.h"
#include "import/safety_record.h"
#include "import/table_digest.h"

namespace halvoris {

// Copies of committed runs kept per database; older ones are removed after a commit.
inline constexpr std::size_t kSafetyCopiesKept = 5;
// Ends the name of a copy whose run has not committed (yet, or ever): "<...>-uncommitted.dat".
inline constexpr std::string_view kUncommittedCopyMark = "-uncommitted";
// The first half of the message when the copy cannot be written (the import stops before the purge).
inline constexpr std::string_view kSafetyCopyFailedPrefix = "保存数据库原有数据出错，";

struct SafetyCopy {
  std::string path;  // in the platform's file-name encoding
  std::uintmax_t size = 0;
  std::string sha256;  // empty until worked out (fingerprintSafetyCopy)
  SafetyRecord record;
  // Each copied table in brief, as read for the copy (not stored in the file).
  std::map<std::string, TableDigest> digests;
};

// The copy could not be read or written; the message says what and where.
class SafetyCopyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// $XDG_STATE_HOME/halvoris/safety/, or %LOCALAPPDATA%\Halvoris\safety\ on Windows.
std::string defaultSafetyFolder();

// The catalogue entries whose tables the kind's purge empties, in catalogue order.
std::vector<int> purgedEntries(Kind kind, int schemaVersion);

// Reads every table of purgedEntries (a table the database lacks holds nothing to lose and is
// left out) and every generator's value, in `transaction`, and writes the copy into `folder`
// (created as needed) as "<kind letter>-<database file name>-<YYYYMMDD-HHMMSS>-uncommitted.dat",
// a name settleSafetyCopy changes once the run has committed. Throws SafetyCopyError; a copy that
// could not be finished is removed.
SafetyCopy writeSafetyCopy(db::Database& database, db::Transaction& transaction, Kind kind, int schemaVersion,
                           const std::string& corpCode, const std::string& folder);

// The SHA-256 of the copy's file, worked out on a thread of its own where one can be had, so
// that the caller's work goes on meanwhile (a tenth of a second per 15 MB); "" when the file
// cannot be read.
std::future<std::string> fingerprintSafetyCopy(const std::string& path);

// What became of the database in the run that wrote a copy, as far as the run knows.
enum class CopiedRunEnd {
  Committed,  // the run's rows stand: the copy holds what they replaced
  AsBefore,   // nothing was changed, or it was rolled back on a live attachment
  Unknown,    // neither is known: the copy may be the only way back
};

// After the run: a committed run's copy loses the uncommitted mark of its name (copy.path follows)
// and the database's copies are pruned (pruneSafetyCopies, never removing `spare`: the copy a restore
// read); an unchanged database's copy is removed, as it holds nothing that was lost; an unknown end
// keeps it as it is. Never throws: a copy that cannot be renamed or removed is kept.
void settleSafetyCopy(SafetyCopy& copy, CopiedRunEnd end, const std::string& spare = {});

// Among the copies in `folder` whose record names the same kind and database as `newest`, keeps the
// newest `keep` copies of committed runs and the uncommitted ones newer than the oldest of those,
// and removes the rest (never `spare`). Until `keep` committed copies exist, nothing goes. Files it
// cannot recognise are left alone.
void pruneSafetyCopies(const std::string& folder, const SafetyRecord& newest, std::size_t keep = kSafetyCopiesKept,
                       const std::string& spare = {});

// The lines that name a copy: its path, size and SHA-256. `run`: what replaced the copied rows.
Detail safetyCopyDetail(const SafetyCopy& copy, std::string_view run = "导入");
// The rows of each table and the time the copy was taken, for the restore's question.
Detail safetyRecordDetail(const SafetyRecord& record);

}  // namespace halvoris
