#include "data/client/sql_type.h"

#include <ibase.h>

namespace halvoris::db {

std::string sqlTypeName(const ColumnInfo& c, TypeSpelling spelling) {
  const bool declared = spelling == TypeSpelling::Declaration;
  const int decimals = -c.scale;
  auto exact = [&](const char* plain, int precision) -> std::string {
    if (decimals <= 0) return plain;
    if (!declared) return "NUMERIC(" + std::to_string(decimals) + " decimals)";
    return "NUMERIC(" + std::to_string(precision) + "," + std::to_string(decimals) + ")";
  };
  // Text columns of other character sets would be transliterated through a declaration.
  const bool rawText = c.subType == 0 || c.subType == 1;
  auto text = [&](const char* type) -> std::string {
    const std::string t = std::string(type) + "(" + std::to_string(c.length) + ")";
    if (!declared) return t;
    return rawText ? t + " CHARACTER SET NONE" : "";
  };
  switch (c.sqlType) {
    case SQL_SHORT:
      return exact("SMALLINT", 4);
    case SQL_LONG:
      return exact("INTEGER", 9);
    case SQL_INT64:
      return exact("BIGINT", 18);
    case SQL_FLOAT:
      return "FLOAT";
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return "DOUBLE PRECISION";
    case SQL_TYPE_DATE:
      return "DATE";
    case SQL_TYPE_TIME:
      return "TIME";
    case SQL_TIMESTAMP:
      return "TIMESTAMP";
    case SQL_TEXT:
      return text("CHAR");
    case SQL_VARYING:
      return text("VARCHAR");
    case SQL_BLOB:
      if (!declared) return "BLOB SUB_TYPE " + std::to_string(c.subType);
      // A text BLOB's character set stands in its scale; the value travels as bytes, as row by row.
      // (A VARCHAR parameter cast by the INSERT was measured no faster than a BLOB parameter sent inline.)
      if (c.subType == 0) return "BLOB SUB_TYPE 0";
      return c.subType == 1 && (c.scale == 0 || c.scale == 1) ? "BLOB SUB_TYPE 1 CHARACTER SET NONE" : "";
    case SQL_BOOLEAN:
      return "BOOLEAN";
    case SQL_ARRAY:
      return declared ? "" : "ARRAY";
    case SQL_NULL:
      return declared ? "" : "NULL";
  }
  return declared ? "" : "type " + std::to_string(c.sqlType);
}

}  // namespace halvoris::db
