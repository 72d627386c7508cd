#pragma once
// The product's table-file writer under the names the tests and the demo use.

#include "import/tablefile/table_file_writer.h"

namespace halvoris::testkit {

using tablefile::CdsField;
using tablefile::Cell;
using tablefile::ChangeLogEntry;
using tablefile::TableFileWriter;

}  // namespace halvoris::testkit
