#include "import/table_copy.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/folders.h"
#include "common/kinds.h"
#include "common/native_path.h"
#include "common/text.h"
#include "import/key_generator.h"

namespace halvoris {

namespace {

using tablefile::FieldType;
using tablefile::TableFile;

bool isBlobField(FieldType t) { return t == FieldType::Blob || t == FieldType::Memo || t == FieldType::WideMemo; }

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

// The type of a column as SQL declares it, for a parameter of a block; "" for a type that the
// block cannot declare (the table's rows then go one by one).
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
      // A text BLOB's character set stands in its scale; the value travels as bytes, as row by row.
      // (A VARCHAR parameter cast by the INSERT was measured no faster than a BLOB parameter sent inline.)
      if (c.subType == 0) return "BLOB SUB_TYPE 0";
      return c.subType == 1 && (c.scale == 0 || c.scale == 1) ? "BLOB SUB_TYPE 1 CHARACTER SET NONE" : "";
    case SQL_BOOLEAN:
      return "BOOLEAN";
    default:
      return "";
  }
}

// The longest statement text the client API's 16-bit length carries (the engine itself took
// 10 MB, older servers do not).
constexpr std::size_t kMaxStatementText = 65535;
// Bytes of values one block execution carries inline; messages of 1 MB were measured to pass.
constexpr std::size_t kBlockBytes = 1 << 20;

// The table's column that an error message names: "(parameter NAME)" from the conversion of a
// value, column "TABLE"."NAME" and ("NAME" = value) from the engine. Empty when none does.
std::string columnNamed(const std::string& message, const std::vector<std::string>& columns) {
  auto match = [&](std::string_view name) -> std::string {
    for (const std::string& c : columns)
      if (asciiUpper(c) == asciiUpper(name)) return c;
    return {};
  };
  auto between = [&](std::string_view open, std::string_view close) -> std::string {
    for (std::size_t at = message.find(open); at != std::string::npos; at = message.find(open, at + 1)) {
      const std::size_t begin = at + open.size();
      const std::size_t end = message.find(close, begin);
      if (end == std::string::npos) break;
      if (std::string c = match(std::string_view(message).substr(begin, end - begin)); !c.empty()) return c;
    }
    return {};
  };
  for (auto [open, close] : {std::pair{"(parameter ", ")"}, {"\".\"", "\""}, {"(\"", "\" ="}})
    if (std::string c = between(open, close); !c.empty()) return c;
  return {};
}

// A row of a table waiting to be written: its value per column (in the plain INSERT's parameter
// order), its key and its position among the source's rows.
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
  std::string column = {};                // when known before the message names it
  std::vector<std::string> columns = {};  // the target's, for naming the column of a message
  void at(std::int64_t position, std::optional<std::int64_t> k = std::nullopt) {
    row = position;
    key = k;
    column.clear();
  }
};

// Writes the rows of a table that takes the file's rows as they are (keyed or not, with triggers
// or not). Rows travel several to an EXECUTE BLOCK that takes, row after row, the row's generator
// advance and then its INSERT, so that a trigger sees the generator where the row-by-row loop
// puts it and the generator ends where the loop puts it. Where the block cannot be had (dialect 1,
// a column type it cannot declare, a server without EXECUTE BLOCK) rows go one by one.
//
// A failing block is written again row by row, which finds the failing row; a row whose value
// does not go into the block's parameter as it is (text longer than its column, a value that does
// not convert) is written alone, after the rows before it. So the failure carries the engine's own
// message. After a failure the generator stands where the advances up to the failing row took it:
// never below where it stood, never above where a complete copy puts it. (A handler around each
// insert would keep the rows before a failing one without a second pass, but its savepoint per
// row cost the embedded road about 4 %.)
class TableWriter {
 public:
  TableWriter(CopyComponents& c, std::string_view tableName, std::string_view keyField, std::size_t tableRows,
              Progress& progress)
      : progress_(progress), table_(tableName), keyed_(!keyField.empty()), single_(c.IBQDB), block_(c.database) {
    for (int i = 0; i < c.IBQTest.columnCount(); ++i) {
      names_.push_back(c.IBQTest.columnName(i));
      types_.push_back(declaredType(c.IBQTest.column(i)));
    }
    if (keyed_) {
      generator_.emplace(c.database, tableName);
      generatorName_ = generator_->name();
    }
    if (c.database.dialect() >= 3) planBlock(std::min(kMaxBlockRows, tableRows));
    progress_.report.road = road();
  }

  std::size_t columnCount() const { return names_.size(); }

  // How the rows went: in blocks, or one by one, and how the generator moved.
  std::string road() const {
    std::string oneByOne = "逐行";
    if (keyed_)
      oneByOne += generator_->stepsInClient() ? "，生成器先加 1，不够再按算好的步长推进" : "，生成器一步推进到键值";
    if (road_.empty()) return oneByOne;
    return fellBack_ ? road_ + "，块被拒后" + oneByOne : road_;
  }

  void add(PendingRow row) {
    pending_.push_back(std::move(row));
    if (pending_.size() >= std::max<std::size_t>(blockRows_, 1)) flush();
  }

  // Writes what waits (at the end, and before a failure that comes after these rows).
  void flush() {
    std::vector<PendingRow> rows = std::move(pending_);
    pending_.clear();
    std::size_t from = 0;
    while (from < rows.size()) {
      if (blockRows_ == 0) {
        writeAlone(rows[from++]);
        continue;
      }
      // Bind as many rows as the block and its byte budget take; a row that cannot be bound goes alone.
      std::size_t to = from, bytes = 0;
      bool alone = false;
      for (; to < rows.size() && to - from < blockRows_; ++to) {
        const std::size_t b = inlineBytes(rows[to]);
        if (to > from && bytes + b > kBlockBytes) break;
        if (!bind(to - from, rows[to])) {
          alone = true;
          break;
        }
        bytes += b;
      }
      if (to > from) {
        runBlock(rows, from, to);
        from = to;
      }
      if (alone) writeAlone(rows[from++]);
    }
  }

 private:
  // The block's text for `rows` rows; its parameters: HN (rows in use), HL (last), and per row Kr
  // (its key) and Pr_c (its columns' values).
  std::string blockText(std::size_t rows, bool maxvalue) const {
    std::string columnList;
    for (const std::string& n : names_) columnList += (columnList.empty() ? "" : ", ") + n;
    std::string inputs = "HN INTEGER = :HN, HL BIGINT = :HL", body = "HV = :HL; ";
    for (std::size_t r = 0; r < rows; ++r) {
      const std::string row = std::to_string(r);
      if (r > 0) body += "if (:HN = " + row + ") then begin suspend; exit; end ";
      if (keyed_) {
        inputs += ", K" + row + " BIGINT = :K" + row;
        // The distance from where the generator stands, at least 1; servers before Firebird 2.1
        // know no MAXVALUE, and CASE says the same.
        const std::string k = ":K" + row, distance = k + " - GEN_ID(" + generatorName_ + ", 0)";
        body += "if (" + k + " > HV) then HV = GEN_ID(" + generatorName_ + ", " +
                (maxvalue ? "maxvalue(1, " + distance + ")"
                          : "case when " + distance + " > 1 then " + distance + " else 1 end") +
                "); ";
      }
      std::string values;
      for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::string p = "P" + row + "_" + std::to_string(i);
        inputs += ", " + p + " " + types_[i] + " = :" + p;
        values += (i ? ", :" : ":") + p;
      }
      body += "insert into " + table_ + " (" + columnList + ") values (" + values + "); ";
    }
    return "execute block (" + inputs + ") returns (HV BIGINT) as begin " + body + "suspend; end";
  }

  void planBlock(std::size_t rows) {
    for (const std::string& t : types_)
      if (t.empty()) return;  // a type the block cannot declare
    db::Database& database = block_.database();
    if (!database.server().can.executeBlock) return;
    bool maxvalue = database.server().can.maxvalue;
    std::string sql = blockText(rows, maxvalue);
    while (rows >= 2 && sql.size() > kMaxStatementText) {
      rows = std::min(rows - 1, rows * kMaxStatementText / sql.size());
      sql = blockText(rows, maxvalue);
    }
    if (rows < 2) return;  // one row is the plain INSERT's
    try {
      block_.prepare(sql);
    } catch (const db::DatabaseError&) {
      // A refused MAXVALUE falls back to CASE at once (and stays so for the connection); any
      // other refusal: the engine takes no such block, the rows go one by one.
      if (!keyed_ || !maxvalue) return;
      try {
        block_.prepare(blockText(rows, false));
      } catch (const db::DatabaseError&) {
        return;
      }
      database.refuseMaxvalue();
      maxvalue = false;
    }
    road_ = "每块至多 " + std::to_string(rows) + " 行（EXECUTE BLOCK" +
            (keyed_ ? maxvalue ? "，生成器在块内用 MAXVALUE 推进" : "，生成器在块内用 CASE 推进" : "") + "）";
    rowsParam_ = block_.paramIndex("HN");
    lastParam_ = block_.paramIndex("HL");
    for (std::size_t r = 0; r < rows; ++r) {
      const std::string row = std::to_string(r);
      keyParam_.push_back(keyed_ ? block_.paramIndex("K" + row) : -1);
      std::vector<int> params;
      for (std::size_t i = 0; i < names_.size(); ++i)
        params.push_back(block_.paramIndex("P" + row + "_" + std::to_string(i)));
      valueParam_.push_back(std::move(params));
    }
    blockRows_ = rows;
  }

  static std::size_t inlineBytes(const PendingRow& row) {
    std::size_t n = 0;
    for (const Value& v : row.values)
      n += v.type() == Value::Type::Text || v.type() == Value::Type::Bytes
               ? std::min(v.asBytes().size(), db::kMaxInline)
               : 8;
    return n;
  }

  // Binds the row into the block's slot; false when a value would not go in as it is.
  bool bind(std::size_t slot, const PendingRow& row) {
    filled_ = std::max(filled_, slot + 1);
    try {
      for (std::size_t i = 0; i < names_.size(); ++i) {
        const int p = valueParam_[slot][i];
        if (!block_.fitsParam(p, row.values[i])) return false;
        block_.setParam(p, row.values[i]);
      }
      if (keyed_) block_.setParam(keyParam_[slot], Value(row.key));
    } catch (const db::DatabaseError&) {
      return false;
    }
    return true;
  }

  // Runs the block over rows [from, to), bound in its first slots.
  void runBlock(const std::vector<PendingRow>& rows, std::size_t from, std::size_t to) {
    const std::size_t n = to - from;
    // Slots bound before and not in use now would carry their values (and write their BLOBs).
    for (std::size_t slot = n; slot < filled_; ++slot) {
      for (int p : valueParam_[slot]) block_.setParam(p, Value());
      if (keyed_) block_.setParam(keyParam_[slot], Value());
    }
    filled_ = n;
    block_.setParam(rowsParam_, Value(static_cast<std::int64_t>(n)));
    block_.setParam(lastParam_, Value(last_));
    // Until a row is found failing, a failure of the block is the first row's.
    progress_.at(rows[from].position, keyed_ ? std::optional<std::int64_t>(rows[from].key) : std::nullopt);
    try {
      block_.executeSingleton();
    } catch (const std::exception&) {
      // The engine undid the block's rows, not its generator steps: the generator tells how far
      // the advances got. The rows go again one by one from there, which finds the failing row
      // and lets it fail with the engine's own message; rows whose advance the generator already
      // shows take no further step.
      if (keyed_) last_ = std::max(last_, generator_->current());
      for (std::size_t r = from; r < to; ++r) writeAlone(rows[r]);
      blockRows_ = 0;  // the engine takes the rows but not the block: one by one from here on
      fellBack_ = true;
      progress_.report.road = road();
      return;
    }
    if (keyed_) last_ = block_.value(0).asInt();
    progress_.report.rowsInserted += static_cast<std::int64_t>(n);
  }

  // One row on its own: the generator's advance, then the plain INSERT.
  void writeAlone(const PendingRow& r) {
    progress_.at(r.position, keyed_ ? std::optional<std::int64_t>(r.key) : std::nullopt);
    if (keyed_) {
      const bool inClient = generator_->stepsInClient();
      generator_->advanceTo(r.key, last_);
      if (generator_->stepsInClient() != inClient) progress_.report.road = road();
    }
    // The engine's message of a text too long names no column; the column is known here.
    for (std::size_t i = 0; i < r.values.size() && progress_.column.empty(); ++i)
      if (!single_.fitsParam(static_cast<int>(i), r.values[i])) progress_.column = names_[i];
    for (std::size_t i = 0; i < r.values.size(); ++i) single_.setParam(static_cast<int>(i), r.values[i]);
    single_.execute();
    ++progress_.report.rowsInserted;
  }

  Progress& progress_;
  std::string table_;
  bool keyed_;
  db::Statement& single_;
  db::Statement block_;
  std::optional<KeyGenerator> generator_;
  std::string generatorName_;
  std::vector<std::string> names_, types_;
  std::size_t blockRows_ = 0;  // 0: row by row
  std::size_t filled_ = 0;     // slots that may hold values from a binding
  int rowsParam_ = -1, lastParam_ = -1;
  std::vector<int> keyParam_;
  std::vector<std::vector<int>> valueParam_;
  std::vector<PendingRow> pending_;
  std::int64_t last_ = -1;
  std::string road_;  // the block's, when one is prepared
  bool fellBack_ = false;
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
    source = fileInFolder(folder, "TB_YR_INVEST.cds");
    if (!exists(source)) return;
  } else if (corpPhoto && !present) {
    source = fileInFolder(folder, std::string(halvoris::tableName(Kind::Dev, 1)) + ".cds");
  } else if (userPhoto && !present) {
    source = fileInFolder(folder, "TB_USER_INFO.cds");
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
  progress.columns.clear();
  for (int i = 0; i < c.IBQTest.columnCount(); ++i) progress.columns.push_back(c.IBQTest.columnName(i));
  // Fields, parameters and the generator are looked up for rows only: an empty file copies
  // nothing and touches nothing.
  if (file.eof()) return;

  // The field of each parameter, worked out once for the table.
  const bool derivedCorpPhoto = corpPhoto && !present;
  const bool derivedUserPhoto = userPhoto && !present;
  const bool plain = !yearReport && !derivedCorpPhoto && !derivedUserPhoto;
  std::vector<FieldOfParam> mapping;
  int keyFieldIndex = -1, isupParam = -1;
  std::optional<TableWriter> writer;
  if (plain) {
    // Worked out on the plain INSERT, whose parameters are the columns in order.
    for (int p = 0; p < insert.paramCount(); ++p)
      if (auto f = file.findField(insert.paramName(p)))
        mapping.push_back({p, *f, isBlobField(file.fields()[static_cast<std::size_t>(*f)].type)});
    if (tableName == "tbPGProjects") isupParam = requireParam(insert, "ISUP");
    if (!keyField.empty()) keyFieldIndex = file.fieldIndex(keyField);
    writer.emplace(c, tableName, keyField, file.rowCount(), progress);
  }

  if (yearReport) {
    const int year = file.fieldIndex("YEARNUM");
    const int month = file.fieldIndex("MONTHNUM");
    const int corp = file.fieldIndex("CORP_ID");
    const int pYear = requireParam(insert, "YEARNUM"), pMonth = requireParam(insert, "MONTHNUM"),
              pCorp = requireParam(insert, "CORP_ID"), pSend = requireParam(insert, "SEND_DATE"),
              pKey = requireParam(insert, keyField);
    KeyGenerator gen(c.database, tableName);
    report.road = "逐行，生成器每行加 1";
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
    report.road = "逐行，生成器每行加 1";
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
    report.road = "逐行";
    for (; !file.eof(); file.next()) {
      progress.at(++report.rowsRead);
      insert.setParam(pUser, file.value(user));
      insert.execute();
      ++report.rowsInserted;
    }
  } else {
    // The plain INSERT's parameters are the columns in order, so a parameter's index is its
    // column's; columns without a field go in as NULL.
    const std::string keyColumn =
        keyFieldIndex >= 0 ? columnNamed("(parameter " + std::string(keyField) + ")", progress.columns) : "";
    for (; !file.eof(); file.next()) {
      PendingRow row;
      row.position = ++report.rowsRead;
      row.values.resize(writer->columnCount());
      try {
        for (const FieldOfParam& m : mapping) row.values[static_cast<std::size_t>(m.param)] = fieldValue(file, m);
        if (isupParam >= 0) row.values[static_cast<std::size_t>(isupParam)] = Value(0);
        if (keyFieldIndex >= 0) {
          progress.column = keyColumn.empty() ? std::string(keyField) : keyColumn;
          row.key = file.integer(keyFieldIndex);
          progress.column.clear();
        }
      } catch (const std::exception&) {
        const std::string column = progress.column;
        writer->flush();  // the rows before this one are written, as row by row
        progress.at(row.position);
        progress.column = column;
        throw;
      }
      writer->add(std::move(row));
    }
    writer->flush();
  }
}

}  // namespace

bool CopyTable(CopyComponents& c, const std::string& filePath, std::string_view tableName, std::string_view keyField,
               CopyReport* report) {
  CopyReport own;
  CopyReport& r = report ? *report : own;
  r = CopyReport{};
  Progress progress{r};
  try {
    copyRows(c, filePath, tableName, keyField, progress);
    return true;
  } catch (const std::exception& e) {
    CopyFailure f;
    f.row = progress.row;
    f.key = progress.key;
    f.message = e.what();
    f.column = progress.column.empty() ? columnNamed(f.message, progress.columns) : progress.column;
    // Rows read ahead of the failing one, to travel with it, do not count as read.
    if (f.row > 0) r.rowsRead = std::min(r.rowsRead, f.row);
    if (const auto* d = dynamic_cast<const db::DatabaseError*>(&e)) {
      f.sqlCode = d->sqlCode();
      f.engineCode = d->engineCode();
    }
    r.failure = std::move(f);
    return false;
  }
}

}  // namespace halvoris
