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

// Whether an insert into the table runs anything that could read a generator: a trigger (check
// constraints are triggers too) or a domain's check. Without one, nothing sees the generator
// between the copy's own statements.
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
    return true;  // not known: every advance is taken at once
  }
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
  if (plain) {
    for (int p = 0; p < insert.paramCount(); ++p)
      if (auto f = file.findField(insert.paramName(p)))
        mapping.push_back({p, *f, isBlobField(file.fields()[static_cast<std::size_t>(*f)].type)});
    if (!keyField.empty()) {
      keyFieldIndex = file.fieldIndex(keyField);
      generator.emplace(c.database, tableName);
      if (!insertsRunCode(c.database, tableName)) generator->holdBackAdvances();
    }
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
    try {
      for (; !file.eof(); file.next()) {
        for (const FieldOfParam& m : mapping) insert.setParam(m.param, fieldValue(file, m));
        if (generator) generator->advanceTo(file.integer(keyFieldIndex), last);
        if (isupParam >= 0) insert.setParam(isupParam, Value(0));
        insert.execute();
      }
    } catch (const std::exception&) {
      // The generator ends where the rows up to the failure took it, as it would row by row.
      try {
        if (generator) generator->flush();
      } catch (const std::exception&) {
      }
      throw;
    }
    if (generator) generator->flush();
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
