#include "import/table_copy.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/folders.h"
#include "common/key_generator.h"
#include "common/kinds.h"
#include "common/native_path.h"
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

// A row of a keyed table copy waiting to be written: its value per column, its key and its
// position among the source's rows.
struct PendingRow {
  std::vector<Value> values;
  std::int64_t key = 0;
  std::int64_t position = 0;
};

// The row being written and what has been written, kept up to date for a failure's detail.
struct Progress {
  CopyReport& report;
  std::int64_t row = 0;
  std::optional<std::int64_t> key = {};
  void at(std::int64_t position, std::optional<std::int64_t> k = std::nullopt) {
    row = position;
    key = k;
  }
};

// Writes the rows of a keyed table whose inserts run no code, several rows to a statement: an
// EXECUTE BLOCK takes each row's generator advance and then its INSERT, in row order, so the
// generator stands exactly where the row-by-row loop puts it after every statement. When a block
// fails, the generator itself tells how far it got, and its rows are written again one by one,
// so that a failure leaves exactly what the loop leaves: the rows before, stepped and inserted,
// and the failing row's step when its key was ahead.
class AdvancingWriter {
 public:
  AdvancingWriter(CopyComponents& c, std::string_view tableName, std::string_view keyField, Progress& progress)
      : c_(c),
        progress_(progress),
        table_(tableName),
        generatorName_(generatorName(tableName)),
        generator_(c.database, tableName),
        single_(c.IBQDB),
        plain_(c.database),
        batch_(c.database) {
    for (int i = 0; i < c.IBQTest.columnCount(); ++i) {
      names_.push_back(c.IBQTest.columnName(i));
      types_.push_back(declaredType(c.IBQTest.column(i)));
    }
    const std::string sql = advancingInsert(tableName, c.IBQTest, keyField, generatorName_);
    if (sql.empty()) throw std::logic_error("no advancing insert for " + table_);
    single_.close();
    single_.prepare(sql);
    for (const std::string& n : names_) singleParam_.push_back(single_.paramIndex(n));
    singleKey_ = single_.paramIndex(kKeyParam);
    singleLast_ = single_.paramIndex(kLastParam);
    standing_ = generator_.current();
    planBatch();
  }

  const std::vector<std::string>& columns() const { return names_; }

  void add(PendingRow row) {
    pending_.push_back(std::move(row));
    if (batchRows_ > 1 && pending_.size() == batchRows_) writeBatch();
  }

  // Writes what waits, one row at a time (before a failure that comes after these rows, and at the end).
  void finish() {
    for (const PendingRow& r : pending_) writeSingle(r);
    pending_.clear();
  }

 private:
  void planBatch() {
    std::size_t rowBytes = 8;
    for (std::size_t i = 0; i < types_.size(); ++i) {
      if (types_[i].empty()) return;  // a type the block cannot declare
      const db::ColumnInfo& col = c_.IBQTest.column(static_cast<int>(i));
      rowBytes += 8 + (col.sqlType == SQL_BLOB ? 2048 : static_cast<std::size_t>(col.length));
    }
    // Keep a block's parameters well inside what one message can carry.
    batchRows_ = std::min<std::size_t>(32, 24000 / rowBytes);
  }

  void prepareBatch() {
    std::string inputs = "HL BIGINT = :HL", body = "HALVORIS_VALUE = :HL; ";
    std::string columnList;
    for (const std::string& n : names_) columnList += (columnList.empty() ? "" : ", ") + n;
    for (std::size_t r = 0; r < batchRows_; ++r) {
      const std::string k = "K" + std::to_string(r);
      inputs += ", " + k + " BIGINT = :" + k;
      std::string values;
      for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::string p = "P" + std::to_string(r) + "_" + std::to_string(i);
        inputs += ", " + p + " " + types_[i] + " = :" + p;
        values += (i ? ", :" : ":") + p;
      }
      body += "if (:" + k + " > HALVORIS_VALUE) then HALVORIS_VALUE = GEN_ID(" + generatorName_ +
              ", maxvalue(1, :" + k + " - GEN_ID(" + generatorName_ + ", 0))); insert into " + table_ + " (" +
              columnList + ") values (" + values + "); ";
    }
    batch_.prepare("execute block (" + inputs + ") returns (HALVORIS_VALUE BIGINT) as begin " + body + "suspend; end");
    batchLast_ = batch_.paramIndex("HL");
    for (std::size_t r = 0; r < batchRows_; ++r) {
      batchKey_.push_back(batch_.paramIndex("K" + std::to_string(r)));
      std::vector<int> params;
      for (std::size_t i = 0; i < names_.size(); ++i)
        params.push_back(batch_.paramIndex("P" + std::to_string(r) + "_" + std::to_string(i)));
      batchParam_.push_back(std::move(params));
    }
  }

  void writeBatch() {
    try {
      if (!batch_.prepared()) prepareBatch();
    } catch (const db::DatabaseError&) {
      batchRows_ = 0;  // the engine takes no such block: row by row from here on
      finish();
      return;
    }
    try {
      batch_.setParam(batchLast_, Value(last_));
      for (std::size_t r = 0; r < pending_.size(); ++r) {
        batch_.setParam(batchKey_[r], Value(pending_[r].key));
        for (std::size_t i = 0; i < names_.size(); ++i) batch_.setParam(batchParam_[r][i], pending_[r].values[i]);
      }
      batch_.executeSingleton();
      progress_.report.rowsInserted += static_cast<std::int64_t>(pending_.size());
      const std::int64_t value = batch_.value(0).asInt();
      if (value > last_) standing_ = value;
      last_ = value;
      pending_.clear();
    } catch (const std::exception&) {
      rewriteAfterFailedBatch();
    }
  }

  // The block failed: its inserts are undone, its generator steps are not. Rows whose step the
  // generator already shows are inserted without stepping again; the rest take the single road.
  void rewriteAfterFailedBatch() {
    const std::int64_t reached = generator_.current();
    std::vector<PendingRow> rows = std::move(pending_);
    pending_.clear();
    for (const PendingRow& r : rows) {
      if (r.key > last_) {
        const std::int64_t stepped = std::max(standing_ + 1, r.key);
        if (stepped <= reached) {
          standing_ = last_ = stepped;
          writePlain(r);
          continue;
        }
      }
      writeSingle(r);
    }
  }

  void writePlain(const PendingRow& r) {
    if (!plain_.prepared()) {
      std::string names, markers;
      for (const std::string& n : names_) {
        names += (names.empty() ? "" : ", ") + n;
        markers += (markers.empty() ? ":" : ", :") + n;
      }
      plain_.prepare("insert into " + table_ + " ( " + names + ") values (" + markers + ")");
    }
    progress_.at(r.position, r.key);
    for (std::size_t i = 0; i < names_.size(); ++i) plain_.setParam(static_cast<int>(i), r.values[i]);
    plain_.execute();
    ++progress_.report.rowsInserted;
  }

  void writeSingle(const PendingRow& r) {
    progress_.at(r.position, r.key);
    try {
      for (std::size_t i = 0; i < names_.size(); ++i) single_.setParam(singleParam_[i], r.values[i]);
      single_.setParam(singleKey_, Value(r.key));
      single_.setParam(singleLast_, Value(last_));
      single_.execute();
    } catch (const std::exception&) {
      // Whether the statement stepped before it failed shows in the generator itself.
      if (r.key > last_) {
        try {
          if (generator_.current() == standing_) generator_.advanceTo(r.key, last_);
        } catch (const std::exception&) {
        }
      }
      throw;
    }
    ++progress_.report.rowsInserted;
    const std::int64_t value = single_.value(0).asInt();
    if (r.key > last_) standing_ = value;
    last_ = value;
  }

  CopyComponents& c_;
  Progress& progress_;
  std::string table_;
  std::string generatorName_;
  KeyGenerator generator_;
  db::Statement& single_;
  db::Statement plain_;
  db::Statement batch_;
  std::vector<std::string> names_, types_;
  std::vector<int> singleParam_;
  int singleKey_ = -1, singleLast_ = -1;
  std::size_t batchRows_ = 0;
  int batchLast_ = -1;
  std::vector<int> batchKey_;
  std::vector<std::vector<int>> batchParam_;
  std::vector<PendingRow> pending_;
  std::int64_t last_ = -1;
  std::int64_t standing_ = 0;  // where the generator stands between statements
};

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(pathFromNative(path), ec);
}

void copyRows(CopyComponents& c, const std::string& filePath, std::string_view tableName, std::string_view keyField,
              Progress& progress) {
  CopyReport& report = progress.report;
  const bool present = exists(filePath);
  const bool yearReport = tableName == "TB_YEAR_REPORT_INFO";
  const bool corpPhoto = tableName == "TB_CORP_PHOTO";
  const bool userPhoto = tableName == "TB_USER_PHOTO";
  if (!present && !yearReport && !corpPhoto && !userPhoto) return;

  const std::string folder = folderOf(filePath);
  std::string source = filePath;
  if (yearReport) {
    source = FileInFolder(folder, "TB_YR_INVEST.cds");
    if (!exists(source)) return;
  } else if (corpPhoto && !present) {
    source = FileInFolder(folder, std::string(halvoris::tableName(Kind::Dev, 1)) + ".cds");
  } else if (userPhoto && !present) {
    source = FileInFolder(folder, "TB_USER_INFO.cds");
  }
  c.CDS_Dat.reset();
  report.source = source;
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
  std::optional<AdvancingWriter> advancing;
  if (plain) {
    // Worked out on the plain INSERT, whose parameters are the columns in order.
    for (int p = 0; p < insert.paramCount(); ++p)
      if (auto f = file.findField(insert.paramName(p)))
        mapping.push_back({p, *f, isBlobField(file.fields()[static_cast<std::size_t>(*f)].type)});
    if (tableName == "tbPGProjects") isupParam = requireParam(insert, "ISUP");
    if (!keyField.empty()) {
      keyFieldIndex = file.fieldIndex(keyField);
      // BIGINT and EXECUTE BLOCK need dialect 3; there, and for tables whose inserts run code,
      // the key takes statements of its own.
      if (c.database.dialect() >= 3 && !insertsRunCode(c.database, tableName) &&
          !advancingInsert(tableName, c.IBQTest, keyField, generatorName(tableName)).empty())
        advancing.emplace(c, tableName, keyField, progress);
      else
        generator.emplace(c.database, tableName);
    }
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
      progress.at(++report.rowsRead);
      insert.setParam(pYear, file.value(year));
      insert.setParam(pMonth, file.value(month));
      insert.setParam(pCorp, file.value(corp));
      insert.setParam(pSend, Value(today()));
      insert.setParam(pKey, Value(gen.next()));
      insert.execute();
      ++report.rowsInserted;
    }
  } else if (derivedCorpPhoto) {
    const int corp = file.fieldIndex("CORP_ID");
    const int pCorp = requireParam(insert, "CORP_ID"), pKey = requireParam(insert, keyField);
    KeyGenerator gen(c.database, tableName);
    for (; !file.eof(); file.next()) {
      progress.at(++report.rowsRead);
      for (int copy = 0; copy < 2; ++copy) {  // two photo rows per enterprise row
        insert.setParam(pCorp, file.value(corp));
        insert.setParam(pKey, Value(gen.next()));
        insert.execute();
        ++report.rowsInserted;
      }
    }
  } else if (derivedUserPhoto) {
    const int user = file.fieldIndex("USERNUM");
    const int pUser = requireParam(insert, "USERNUM");
    for (; !file.eof(); file.next()) {
      progress.at(++report.rowsRead);
      insert.setParam(pUser, file.value(user));
      insert.execute();
      ++report.rowsInserted;
    }
  } else if (advancing) {
    // The plain INSERT's parameters are the columns in order, so a parameter's index is its column's.
    for (; !file.eof(); file.next()) {
      PendingRow row;
      row.position = ++report.rowsRead;
      row.values.resize(advancing->columns().size());
      try {
        for (const FieldOfParam& m : mapping) row.values[static_cast<std::size_t>(m.param)] = fieldValue(file, m);
        if (isupParam >= 0) row.values[static_cast<std::size_t>(isupParam)] = Value(0);
        row.key = file.integer(keyFieldIndex);
      } catch (const std::exception&) {
        advancing->finish();  // the rows before this one are written, as row by row
        progress.at(row.position);
        throw;
      }
      advancing->add(std::move(row));
    }
    advancing->finish();
  } else {
    // The row's values are read first, then its key, and the generator is stepped before the
    // values are bound: a value the column does not take fails after the step, as row by row.
    std::vector<Value> values(mapping.size());
    for (; !file.eof(); file.next()) {
      progress.at(++report.rowsRead);
      for (std::size_t i = 0; i < mapping.size(); ++i) values[i] = fieldValue(file, mapping[i]);
      if (generator) {
        const std::int64_t key = file.integer(keyFieldIndex);
        progress.at(report.rowsRead, key);
        generator->advanceTo(key, last);
      }
      for (std::size_t i = 0; i < mapping.size(); ++i) insert.setParam(mapping[i].param, values[i]);
      if (isupParam >= 0) insert.setParam(isupParam, Value(0));
      insert.execute();
      ++report.rowsInserted;
    }
  }
}

}  // namespace

bool CopyTable(CopyComponents& c, const std::string& filePath, std::string_view tableName, std::string_view keyField,
               CopyReport* report) {
  CopyReport own;
  CopyReport& r = report ? *report : own;
  r = CopyReport{};
  Progress progress{r, 0, std::nullopt};
  try {
    copyRows(c, filePath, tableName, keyField, progress);
    return true;
  } catch (const std::exception& e) {
    CopyFailure f;
    f.row = progress.row;
    f.key = progress.key;
    f.message = e.what();
    if (const auto* d = dynamic_cast<const db::DatabaseError*>(&e)) {
      f.sqlCode = d->sqlCode();
      f.engineCode = d->engineCode();
    }
    r.failure = std::move(f);
    return false;
  }
}

}  // namespace halvoris
