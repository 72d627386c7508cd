#pragma once
// The database side of the import engine: the process's connection and transaction, with the
// statements and the table file that the runs work with. A front end makes one and hands it to
// its connection check and its runs, instead of assembling their parts itself.

#include <optional>

#include "data/client/statement.h"
#include "data/unit_data.h"
#include "import/table_copy.h"
#include "import/tablefile/table_file.h"

namespace halvoris {

class RunSession {
 public:
  // Makes the statements on the data module's connection and transaction.
  explicit RunSession(TDMData& dm);
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  TDMData& data() const { return dm_; }
  db::Transaction& transaction() const { return dm_.IBTransaction; }
  // Reads the target's columns, the connection check's and the purge's statement too.
  db::Statement& IBQTest() const { return *statements_.IBQTest; }
  // What a copy works with: the connection, both statements and the table file being read.
  CopyComponents components() { return {dm_.IBDatabase, *statements_.IBQTest, *statements_.IBQDB, CDS_Dat_}; }

 private:
  TDMData& dm_;
  FormDataComponents statements_;
  std::optional<tablefile::TableFile> CDS_Dat_;
};

}  // namespace halvoris
