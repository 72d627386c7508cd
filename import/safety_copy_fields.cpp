/*
 * Maps a database column's type to the table-file field that the safety copy writes it as. A type
 * without a match throws, which ends the copy instead of leaving the column out.
 */
#include "import/safety_copy_fields.h"

#include <algorithm>
#include <string>

#include "import/safety_copy.h"

namespace halvoris {

using tablefile::CdsField;
using tablefile::FieldType;

CdsField fieldOf(const db::ColumnInfo& c, std::string_view table) {
  // Firebird gives the scale as a negative power of ten: a 64-bit column with scale -4 has 4
  // decimals and becomes Bcd with precision 18. Without decimals the plain integer type is used.
  const int decimals = -c.scale;
  auto numeric = [&](FieldType plain, int precision) {
    return decimals > 0 ? CdsField(c.name, FieldType::Bcd, precision, decimals) : CdsField(c.name, plain);
  };
  switch (c.sqlType) {
    case SQL_SHORT:
      return numeric(FieldType::Int16, 4);
    case SQL_LONG:
      return numeric(FieldType::Int32, 9);
    case SQL_INT64:
      return numeric(FieldType::Int64, 18);
    case SQL_FLOAT:
      return CdsField(c.name, FieldType::Single);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return CdsField(c.name, FieldType::Double);
    case SQL_TYPE_DATE:
      return CdsField(c.name, FieldType::Date);
    case SQL_TYPE_TIME:
      return CdsField(c.name, FieldType::Time);
    case SQL_TIMESTAMP:
      return CdsField(c.name, FieldType::DateTime);
    case SQL_BOOLEAN:
      return CdsField(c.name, FieldType::Bool);
    case SQL_TEXT:
    case SQL_VARYING:
      // A column of length 0 still gets a field one byte wide.
      return CdsField(c.name, FieldType::String, std::max<int>(1, c.length));
    case SQL_BLOB:
      // Subtype 1 is Firebird's text blob.
      return CdsField(c.name, c.subType == 1 ? FieldType::Memo : FieldType::Blob);
    default:
      throw SafetyCopyError("表 " + std::string(table) + " 的列 " + c.name + " 的类型（" + std::to_string(c.sqlType) +
                            "）不能写入安全副本");
  }
}

}  // namespace halvoris
