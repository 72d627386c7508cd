#pragma once
// The table-file field that holds a database column's values exactly, for the safety copy.

#include <string_view>

#include "data/client/column_info.h"
#include "import/tablefile/table_file_writer.h"

namespace halvoris {

// Throws SafetyCopyError for a column type no table-file field holds.
tablefile::CdsField fieldOf(const db::ColumnInfo& column, std::string_view table);

}  // namespace halvoris
