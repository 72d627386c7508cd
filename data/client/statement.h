#pragma once
// A statement (query) on a database and one of its transactions: `:NAME` parameters bound from
// Values straight into the engine's binary forms, selects read row by row.

#include <ibase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"
#include "data/client/column_info.h"

namespace halvoris::db {

class Database;
class Transaction;

class Statement {
 public:
  // On the database's default transaction.
  explicit Statement(Database& db);
  Statement(Database& db, Transaction& tr);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Prepares `sql` with its `:NAME` markers; the same name may stand more than once and then
  // takes one value. Starts the transaction when it is not active. Parameters start as NULL.
  void prepare(std::string_view sql);
  bool prepared() const { return handle_ != 0 && prepared_; }
  // The text as given to prepare(), with its markers.
  const std::string& sql() const { return sql_; }

  // Parameters: one per distinct name (names compare without regard to ASCII case), in order of
  // first appearance; a bare '?' is a parameter of its own with an empty name.
  int paramCount() const { return static_cast<int>(params_.size()); }
  const std::string& paramName(int i) const;
  int paramIndex(std::string_view name) const;  // -1 when there is none
  // The column type of the parameter's first marker.
  const ColumnInfo& paramInfo(int i) const;
  // Converts `v` to the described column type of each of the parameter's markers (see bind.h).
  void setParam(int i, const Value& v);
  void setParam(std::string_view name, const Value& v);  // throws when there is no such parameter
  void clearParams();                                    // every parameter NULL
  // Whether `v` goes into the parameter without an error: false for text longer than a CHAR or
  // VARCHAR parameter's declared length, unless all it has beyond is blanks that the engine cuts.
  bool fitsParam(int i, const Value& v) const;

  // Runs the statement, starting the transaction when it is not active. A select is opened and
  // stands on its first row (hasRow() false when it has none); an executable procedure's output
  // becomes the current row. Re-executing reuses the prepared statement.
  void execute();
  // Runs a select and stands before its first row: fetch() moves to each row in turn.
  void open();
  // Runs a statement that gives exactly one row (a select of one row, an EXECUTE BLOCK with one
  // SUSPEND) in one call, without a cursor: its row becomes the current row.
  void executeSingleton();
  // The next row; false (and no current row) at the end.
  bool fetch();
  bool hasRow() const { return hasRow_; }
  bool isOpen() const { return cursorOpen_; }
  // Closes the cursor; the statement stays prepared and its parameters keep their values.
  void close();
  // Rows inserted, updated or deleted by the last execution.
  std::int64_t affectedRows();
  bool isSelect() const;

  // Columns of the result, known right after prepare() (no row needs fetching).
  int columnCount() const { return static_cast<int>(columns_.size()); }
  const std::vector<ColumnInfo>& columns() const { return columns_; }
  const ColumnInfo& column(int i) const;
  const std::string& columnName(int i) const { return column(i).name; }
  int columnIndex(std::string_view name) const;  // without regard to ASCII case; -1 when none
  // The value of a column of the current row; Null when there is no current row.
  Value value(int i) const;
  Value value(std::string_view name) const;  // throws when there is no such column
  // The column of the current row as text: dates and times in the process-wide formats, empty
  // for NULL and when there is no current row. Throws when there is no such column.
  std::string text(std::string_view name) const;
  std::string text(int i) const;

  Database& database() const;
  Transaction& transaction() const { return *tr_; }

 private:
  friend class Database;
  struct Impl;
  void requireDatabase() const;
  void releaseHandle() noexcept;  // on close of the connection
  void closeCursor() noexcept;
  void run(bool singleton);
  void ensurePrepared();
  void ensureTransaction();
  void describe();
  std::string readBlob(const ISC_QUAD& id) const;

  Database* db_;
  Transaction* tr_;
  isc_stmt_handle handle_ = 0;
  bool prepared_ = false;
  std::string sql_;
  int statementType_ = 0;
  bool cursorOpen_ = false;
  bool hasRow_ = false;
  bool atEnd_ = false;
  std::vector<ColumnInfo> columns_;
  std::vector<ColumnInfo> markers_;
  struct Param {
    std::string name;
    std::vector<int> markers;
  };
  std::vector<Param> params_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvoris::db
