#pragma once
// A column type as SQL writes it, in the two places the system writes one.

#include <string>

#include "data/client/column_info.h"

namespace halvoris::db {

enum class TypeSpelling {
  Message,      // as a message names it: "INTEGER", "VARCHAR(50)", "NUMERIC(2 decimals)", "BLOB SUB_TYPE 1"
  Declaration,  // as a declaration takes it: "NUMERIC(9,2)", "CHAR(20) CHARACTER SET NONE"
};

// The column's type. Spelled as a declaration it is "" for a type that cannot be declared so
// that its values pass unchanged: text and text BLOBs of a character set other than NONE or
// OCTETS (they would be transliterated), arrays, and types this client does not know.
std::string sqlTypeName(const ColumnInfo& c, TypeSpelling spelling = TypeSpelling::Message);

}  // namespace halvoris::db
