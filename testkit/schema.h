#pragma once
// The database of each enterprise kind as the editions lay it out: every catalogue table with
// its key field and generator, and the system-information table. Tests and the demo build
// their databases from these definitions; the DDL is generated from them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kinds.h"
#include "common/value.h"

namespace halvoris::testkit {

// Column types, chosen so that each has one obvious table-file field type: SmallInt INT2,
// Integer INT4, BigInt INT8, Numeric BCD, Double FLOAT8, Date DATE, Time TIME, Timestamp
// TIMESTAMP, Char and VarChar ZSTRING, TextBlob BLOB "Text", BinaryBlob BLOB "Binary".
enum class ColumnType {
  SmallInt,
  Integer,
  BigInt,
  Numeric,
  Double,
  Date,
  Time,
  Timestamp,
  Char,
  VarChar,
  TextBlob,
  BinaryBlob
};

struct ColumnDef {
  std::string name;
  ColumnType type;
  int length = 0;  // bytes of Char and VarChar (character set NONE), precision of Numeric
  int scale = 0;   // decimals of Numeric
  bool isKey = false;
};

struct TableDef {
  int entry = 0;          // catalogue entry, 0 for the system-information table
  std::string name;       // as in the catalogue
  std::string keyField;   // empty when the catalogue names none
  std::string generator;  // empty when there is no key field
  std::vector<ColumnDef> columns;

  // Position of a column, compared without regard to ASCII case; -1 when absent.
  int columnIndex(std::string_view column) const;
};

// The catalogue tables of a kind in catalogue order (element i is entry i + 1). A schema of
// generation 1 is a kind-1 database from before TB_PROJECT got REGION_CODE.
std::vector<TableDef> tableDefs(Kind kind, int schemaGeneration = 2);

// tb_sys_info (FULL_CORPCODE CHAR(20), DB_Version) for kind 1, TBSYSINFO (FULLCORPCODE) for
// the others.
TableDef systemInfoTableDef(Kind kind);

// The column's type in DDL, e.g. "NUMERIC(15,2)", "BLOB SUB_TYPE 1".
std::string columnTypeSql(const ColumnDef& column);
std::string createTableSql(const TableDef& table);

// CREATE TABLE for the system-information table and every catalogue table, and CREATE
// GENERATOR for every table with a key field; one statement per element, without ';'.
std::vector<std::string> schemaStatements(Kind kind, int schemaGeneration = 2);

// The INSERT of the one system-information row. A missing dbVersion stores NULL (kind 1 only;
// kinds 2 to 5 have no version column).
std::vector<std::string> systemInfoStatements(Kind kind, std::string_view corpCode,
                                              std::optional<std::string_view> dbVersion = std::nullopt);

// SQL literals for statement texts of tests and scripts. Text is quoted with doubled quotes, or
// written as hex when it holds control bytes; bytes pass unconverted.
std::string quoteSql(std::string_view bytes);
std::string sqlLiteral(const Value& value);
// One INSERT per row; a row holds one value per column of the table, in column order.
std::vector<std::string> insertStatements(const TableDef& table, const std::vector<std::vector<Value>>& rows);

// An isql script that creates the database at `path` (user SYSDBA, character set NONE), runs
// the statements and commits.
std::string createDatabaseScript(const std::string& path, const std::vector<std::string>& statements);

}  // namespace halvoris::testkit
