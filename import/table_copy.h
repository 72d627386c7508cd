#pragma once
// Copies the rows of one table file of an unpacked report into its database table, and steps
// the table's key generator up to the highest imported key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/client/statement.h"
#include "import/tablefile/table_file.h"

namespace halvoris {

// The statements and the table file that a copy works with; the main form owns them.
struct CopyComponents {
  db::Database& database;
  db::Statement& IBQTest;  // reads the target's columns
  db::Statement& IBQDB;    // holds the INSERT
  std::optional<tablefile::TableFile>& CDS_Dat;
};

// True when the table was copied or had nothing to copy; false when anything failed (the
// reason is kept in `error` when given). Never throws; rows inserted stay in the transaction.
bool CopyTable(CopyComponents& c, const std::string& filePath, std::string_view tableName, std::string_view keyField,
               std::string* error = nullptr);

}  // namespace halvoris
