#pragma once
// What an import would delete and write, read before the user is asked: the rows the database
// holds in each table that the purge empties, and the report's table files (names, sizes) and
// enterprise code, read from the archive without unpacking it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/dialogs.h"
#include "common/kinds.h"
#include "data/client/statement.h"

namespace halvoris {

struct ImportPreview {
  struct Table {
    std::string name;
    std::int64_t rows = 0;
  };
  struct Entry {
    std::string name;  // UTF-8, as the unpacking names the file
    std::uint64_t size = 0;
  };
  std::vector<Table> tables;                  // the database's, in catalogue order (tables it lacks are left out)
  std::vector<Entry> entries;                 // the report's, in archive order
  std::optional<std::string> reportCorpCode;  // trimmed; nothing when entry 1's table file cannot be read
  std::string reportProblem;                  // why the report could not be read, in UTF-8; empty when it could

  std::int64_t totalRows() const;
};

// Counts in `transaction` (the one the connection check started) and reads the report at
// `reportPath`. Throws only for a database failure; a report that cannot be read is described.
ImportPreview previewImport(db::Database& database, db::Transaction& transaction, Kind kind, int schemaVersion,
                            const std::string& reportPath);

// The lines of the confirmation's detail: the report's table files, both enterprise codes, the tables
// whose rows will be deleted with their counts, and last the summary (database, tables, rows).
Detail previewDetail(const ImportPreview& preview, const std::string& databasePath, const std::string& dbCorpCode);

}  // namespace halvoris
