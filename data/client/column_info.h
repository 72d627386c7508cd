#pragma once
// How the engine describes a column or a parameter.

#include <cstddef>
#include <string>

namespace halvoris::db {

struct ColumnInfo {
  std::string name;      // the column's label as the engine gives it (alias, else the field name)
  std::string field;     // the underlying field name, empty for expressions
  std::string relation;  // the table, empty for expressions
  short sqlType = 0;     // SQL_* without the nullable bit
  short subType = 0;     // BLOB sub-type; the character set for text
  short scale = 0;       // 0, or minus the number of decimals
  short length = 0;      // bytes of the data
  bool nullable = false;
};

// The longest text or BLOB value that travels inside a statement's message; a longer BLOB goes
// through the BLOB calls, a round trip or more of its own on a server.
inline constexpr std::size_t kMaxInline = 32765;

}  // namespace halvoris::db
