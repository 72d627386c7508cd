#include "import/table_copy.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/key_generator.h"
#include "common/kinds.h"
#include "common/text.h"

namespace halvoris {

namespace {

using tablefile::FieldType;
using tablefile::TableFile;

bool isBlobField(FieldType t) { return t == FieldType::Blob || t == FieldType::Memo || t == FieldType::WideMemo; }

Date today() {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Which field fills a parameter, worked out once per table.
struct FieldOfParam {
  int param;
  int field;
  bool blob;
};

// A field's value as it travels to a parameter: BLOB, memo and graphic fields as their bytes,
// empty for NULL, never NULL.
Value fieldValue(const TableFile& file, const FieldOfParam& m) {
  Value v = file.value(m.field);
  if (m.blob && v.isNull()) return Value::bytes({});
  return v;
}

int requireParam(const db::Statement& s, std::string_view name) {
  const int i = s.paramIndex(name);
  if (i < 0) throw std::runtime_error("the table has no column " + std::string(name));
  return i;
}

std::string folderOf(const std::string& filePath) {
  const std::size_t sep = filePath.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : filePath.substr(0, sep + 1);
}

// The type of a column as SQL declares it, for a cast of its parameter; "" for a type that the
// cast below does not declare (the copy then steps the generator in statements of its own).
std::string declaredType(const db::ColumnInfo& c) {
  const int decimals = -c.scale;
  auto exact = [&](const char* plain, int precision) {
    return decimals > 0 ? "NUMERIC(" + std::to_string(precision) + "," + std::to_string(decimals) + ")"
                        : std::string(plain);
  };
  // Text columns of other character sets would be transliterated through the declaration.
  const bool rawText = c.subType == 0 || c.subType == 1;
  switch (c.sqlType) {
    case SQL_TEXT:
      return rawText ? "CHAR(" + std::to_string(c.length) + ") CHARACTER SET NONE" : "";
    case SQL_VARYING:
      return rawText ? "VARCHAR(" + std::to_string(c.length) + ") CHARACTER SET NONE" : "";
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
    case SQL_BLOB:
      return c.subType == 0 || c.subType == 1 ? "BLOB SUB_TYPE " + std::to_string(c.subType) : "";
    case SQL_BOOLEAN:
      return "BOOLEAN";
    default:
      return "";
  }
}

// Whether an insert into the table runs anything that could move the generator: a trigger (check
// constraints are triggers too) or a domain's check. Such tables take the key's statements apart
// from the insert, so that the value each step gives is the one the loop would see.
bool insertsRunCode(db::Database& database, std::string_view tableName) {
  try {
    db::Statement q(database);
    q.prepare(
        "select (select count(*) from RDB$TRIGGERS where RDB$RELATION_NAME = :T) + (select count(*) from "
        "RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where "
        "rf.RDB$RELATION_NAME = :T and f.RDB$VALIDATION_BLR is not null) from RDB$DATABASE");
    // The table's name stands unquoted in the statements, so the engine knows it upper-cased.
    q.setParam(0, Value::text(asciiUpper(tableName)));
    q.execute();
    return !q.hasRow() || q.value(0).isNull() || q.value(0).asInt() != 0;
  } catch (const db::DatabaseError&) {
    return true;
  }
}

constexpr const char* kKeyParam = "HALVORIS_KEY";
constexpr const char* kLastParam = "HALVORIS_LAST";

// One INSERT that also advances the generator for the row's key, exactly as stepping by one until
// it reaches the key would (one step, then the rest of the way, measured from where it stands):
// the step is part of the key column's value expression, so it is taken before the row is stored,
// and the generator stands where the row-by-row loop puts it whenever anything can look at it. A
// row costs one statement. Empty when the key column's type cannot be declared.
std::string advancingInsert(std::string_view tableName, const db::Statement& columns, std::string_view keyField,
                            const std::string& generator) {
  std::string names, values;
  bool keyFound = false;
  for (int i = 0; i < columns.columnCount(); ++i) {
    const std::string& name = columns.columnName(i);
    names += name + ", ";
    if (asciiUpper(name) == asciiUpper(keyField) && !keyFound) {
      const std::string type = declaredType(columns.column(i));
      if (type.empty()) return {};
      keyFound = true;
      const std::string key = std::string("cast(:") + kKeyParam + " as bigint)";
      const std::string step = "iif(" + key + " > cast(:" + kLastParam + " as bigint), maxvalue(1, " + key +
                               " - GEN_ID(" + generator + ", 0)), 0)";
      values += "case when GEN_ID(" + generator + ", " + step + ") is null then null else cast(:" + name + " as " +
                type + ") end, ";
    } else {
      values += ":" + name + ", ";
    }
  }
  if (!keyFound) return {};
  names.resize(names.size() - 2);
  values.resize(values.size() - 2);
  return "insert into " + std::string(tableName) + " ( " + names + ") values (" + values + ") returning GEN_ID(" +
         generator + ", 0)";
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

void copyRows(CopyComponents& c, const std::string& filePath, std::string_view tableName, std::string_view keyField) {
  const bool present = exists(filePath);
  const bool yearReport = tableName == "TB_YEAR_REPORT_INFO";
  const bool corpPhoto = tableName == "TB_CORP_PHOTO";
  const bool userPhoto = tableName == "TB_USER_PHOTO";
  if (!present && !yearReport && !corpPhoto && !userPhoto) return;

  const std::string folder = folderOf(filePath);
  std::string source = filePath;
  if (yearReport) {
    source = folder + "TB_YR_INVEST.cds";
    if (!exists(source)) return;
  } else if (corpPhoto && !present) {
    source = folder + std::string(halvoris::tableName(Kind::Dev, 1)) + ".cds";
  } else if (userPhoto && !present) {
    source = folder + "TB_USER_INFO.cds";
  }
  c.CDS_Dat.reset();
  c.CDS_Dat = TableFile::load(source);
  TableFile& file = *c.CDS_Dat;

  // The target's columns, in database order, without fetching a row.
  c.IBQTest.close();
  c.IBQTest.prepare("select * from " + std::string(tableName) + " where 1=0");
  std::string names, markers;
  for (int i = 0; i < c.IBQTest.columnCount(); ++i) {
    names += c.IBQTest.columnName(i) + ", ";
    markers += ":" + c.IBQTest.columnName(i) + ", ";
  }
  if (names.size() >= 2) names.resize(names.size() - 2);
  if (markers.size() >= 2) markers.resize(markers.size() - 2);
  c.IBQDB.close();
  // Every parameter starts as NULL: nothing is carried over from another table's statement.
  c.IBQDB.prepare("insert into " + std::string(tableName) + " ( " + names + ") values (" + markers + ")");
  db::Statement& insert = c.IBQDB;
  std::int64_t last = -1;
  // Fields, parameters and the generator are looked up for rows only: an empty file copies
  // nothing and touches nothing.
  if (file.eof()) return;

  // The field of each parameter, worked out once for the table.
  const bool derivedCorpPhoto = corpPhoto && !present;
  const bool derivedUserPhoto = userPhoto && !present;
  const bool plain = !yearReport && !derivedCorpPhoto && !derivedUserPhoto;
  std::vector<FieldOfParam> mapping;
  int keyFieldIndex = -1, isupParam = -1;
  std::optional<KeyGenerator> generator;
  int keyParam = -1, lastParam = -1;
  if (plain) {
    if (!keyField.empty()) {
      keyFieldIndex = file.fieldIndex(keyField);
      // BIGINT needs dialect 3; elsewhere the key takes statements of its own.
      const std::string block = c.database.dialect() >= 3 && !insertsRunCode(c.database, tableName)
                                    ? advancingInsert(tableName, c.IBQTest, keyField, generatorName(tableName))
                                    : std::string();
      if (!block.empty()) {
        insert.close();
        insert.prepare(block);
        keyParam = requireParam(insert, kKeyParam);
        lastParam = requireParam(insert, kLastParam);
      } else {
        generator.emplace(c.database, tableName);
      }
    }
    for (int p = 0; p < insert.paramCount(); ++p)
      if (p != keyParam && p != lastParam)
        if (auto f = file.findField(insert.paramName(p)))
          mapping.push_back({p, *f, isBlobField(file.fields()[static_cast<std::size_t>(*f)].type)});
    if (tableName == "tbPGProjects") isupParam = requireParam(insert, "ISUP");
  }

  if (yearReport) {
    const int year = file.fieldIndex("YEARNUM");
    const int month = file.fieldIndex("MONTHNUM");
    const int corp = file.fieldIndex("CORP_ID");
    const int pYear = requireParam(insert, "YEARNUM"), pMonth = requireParam(insert, "MONTHNUM"),
              pCorp = requireParam(insert, "CORP_ID"), pSend = requireParam(insert, "SEND_DATE"),
              pKey = requireParam(insert, keyField);
    KeyGenerator gen(c.database, tableName);
    for (; !file.eof(); file.next()) {
      insert.setParam(pYear, file.value(year));
      insert.setParam(pMonth, file.value(month));
      insert.setParam(pCorp, file.value(corp));
      insert.setParam(pSend, Value(today()));
      insert.setParam(pKey, Value(gen.next()));
      insert.execute();
    }
  } else if (derivedCorpPhoto) {
    const int corp = file.fieldIndex("CORP_ID");
    const int pCorp = requireParam(insert, "CORP_ID"), pKey = requireParam(insert, keyField);
    KeyGenerator gen(c.database, tableName);
    for (; !file.eof(); file.next()) {
      for (int copy = 0; copy < 2; ++copy) {  // two photo rows per enterprise row
        insert.setParam(pCorp, file.value(corp));
        insert.setParam(pKey, Value(gen.next()));
        insert.execute();
      }
    }
  } else if (derivedUserPhoto) {
    const int user = file.fieldIndex("USERNUM");
    const int pUser = requireParam(insert, "USERNUM");
    for (; !file.eof(); file.next()) {
      insert.setParam(pUser, file.value(user));
      insert.execute();
    }
  } else {
    // The row's values are read first, then its key, as the loop fills the parameters before it
    // steps the generator; whatever fails after the step (a value the column does not take)
    // leaves the generator stepped for that row, as row by row.
    std::vector<Value> values(mapping.size());
    std::int64_t standing = 0;  // where the generator stands between rows, on the combined road
    if (keyParam >= 0) {
      generator.emplace(c.database, tableName);
      standing = generator->current();
    }
    for (; !file.eof(); file.next()) {
      for (std::size_t i = 0; i < mapping.size(); ++i) values[i] = fieldValue(file, mapping[i]);
      const std::int64_t key = keyFieldIndex >= 0 ? file.integer(keyFieldIndex) : 0;
      if (keyParam < 0 && generator) generator->advanceTo(key, last);
      try {
        for (std::size_t i = 0; i < mapping.size(); ++i) insert.setParam(mapping[i].param, values[i]);
        if (isupParam >= 0) insert.setParam(isupParam, Value(0));
        if (keyParam >= 0) {
          insert.setParam(keyParam, Value(key));
          insert.setParam(lastParam, Value(last));
        }
        insert.execute();
      } catch (const std::exception&) {
        // Whether the statement stepped before it failed shows in the generator itself.
        if (keyParam >= 0 && key > last) {
          try {
            if (generator->current() == standing) generator->advanceTo(key, last);
          } catch (const std::exception&) {
          }
        }
        throw;
      }
      if (keyParam >= 0) {
        const std::int64_t value = insert.value(0).asInt();
        if (key > last) standing = value;
        last = value;
      }
    }
  }
}

}  // namespace

bool CopyTable(CopyComponents& c, const std::string& filePath, std::string_view tableName, std::string_view keyField,
               std::string* error) {
  try {
    copyRows(c, filePath, tableName, keyField);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = std::string(tableName) + ": " + e.what();
    return false;
  }
}

}  // namespace halvoris
