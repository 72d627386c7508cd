#pragma once
// Copies the rows of one table file of an unpacked report into its database table, and steps
// the table's key generator up to the highest imported key.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/client/statement.h"
#include "data/stop_switch.h"
#include "import/tablefile/table_file.h"

namespace halvoris {

class TableFilePrefetch;

// The statements and the table file that a copy works with; the main form owns them.
struct CopyComponents {
  db::Database& database;
  db::Statement& IBQTest;  // reads the target's columns
  db::Statement& IBQDB;    // holds the INSERT
  std::optional<tablefile::TableFile>& CDS_Dat;
  TableFilePrefetch* files = nullptr;  // where a run loads its table files ahead; else each is loaded when copied
  const StopSwitch* stop = nullptr;    // seen between rows; none: the copy runs to its end
};

// Where and why a copy failed, for the detail shown beside the failure's message.
struct CopyFailure {
  std::int64_t row = 0;             // 1-based position among the source file's current rows; 0: before any row
  std::optional<std::int64_t> key;  // the row's key value, where the table has a key field and it was read
  std::string column;               // the column that the engine or the conversion names, when known
  std::string message;              // what the engine, the table-file reader or the conversion said
  long sqlCode = 0;                 // both 0 when the failure did not come from the engine
  long engineCode = 0;
};

// What a copy did, and whether it failed.
struct CopyReport {
  std::string source;  // the table file read (a derived table reads another's); empty when skipped
  std::int64_t rowsRead = 0;
  std::int64_t rowsInserted = 0;
  std::optional<CopyFailure> failure;  // set exactly when the copy failed
  std::string road;                    // how the rows went (in blocks or one by one, how the generator moved)

  // The table was copied or had nothing to copy.
  bool copied() const { return !failure; }
};

// The most rows one statement carries where rows travel several to a statement; fewer where the
// table's columns make the statement's text too long, and as many as the table has when it has fewer.
inline constexpr std::size_t kMaxBlockRows = 32;

// Copies the table; what failed and where is in the report's `failure`. Never throws; rows
// inserted stay in the transaction.
CopyReport CopyTable(CopyComponents& c, const std::string& filePath, std::string_view tableName,
                     std::string_view keyField);

}  // namespace halvoris
