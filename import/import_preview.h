#pragma once
// What an import would delete and write, read before the user is asked: the rows the database
// holds in each table that the purge empties, and the report as the import's checks read it
// (its table files, names and sizes, its enterprise code, and whether the import would stop).

#include <cstdint>
#include <string>
#include <vector>

#include "common/dialogs.h"
#include "common/kinds.h"
#include "data/client/statement.h"
#include "import/report_check.h"

namespace halvoris {

struct ImportPreview {
  struct Table {
    std::string name;
    std::int64_t rows = 0;
  };
  std::vector<Table> tables;  // the database's, in catalogue order (tables it lacks are left out)
  ReportCheck report;

  std::int64_t totalRows() const;
};

// Counts in `transaction` (the one the connection check started) and checks the report at
// `reportPath` against the database's code and generation. Throws only for a database failure;
// a report that the import would refuse says why in report.failure.
ImportPreview previewImport(db::Database& database, db::Transaction& transaction, Kind kind, int schemaVersion,
                            const std::string& dbCorpCode, const std::string& reportPath);

// The lines of the confirmation's detail: the report's table files, both enterprise codes, the tables
// whose rows will be deleted with their counts, and last the summary (database, tables, rows).
Detail previewDetail(const ImportPreview& preview, const std::string& databasePath, const std::string& dbCorpCode);

}  // namespace halvoris
