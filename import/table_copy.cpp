#include "import/table_copy.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "common/native_path.h"
#include "common/text.h"
#include "data/client/database_error.h"
#include "import/block_writer.h"
#include "import/copy_rows.h"
#include "import/derived_tables.h"
#include "import/table_file_prefetch.h"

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

// The table's column of that name, spelled as the table spells it; empty when it has none.
std::string columnOf(std::string_view name, const std::vector<std::string>& columns) {
  for (const std::string& c : columns)
    if (equalsIgnoringAsciiCase(c, name)) return c;
  return {};
}

// The table's column a failure names: the parameter the client layer refused (the plain
// INSERT's parameters are named after the columns), else column "TABLE"."NAME" or
// ("NAME" = value) in the engine's own message. Empty when none does.
std::string columnNamed(const std::exception& e, const std::vector<std::string>& columns) {
  if (const auto* d = dynamic_cast<const db::DatabaseError*>(&e); d && !d->parameter().empty())
    if (std::string c = columnOf(d->parameter(), columns); !c.empty()) return c;
  const std::string_view message = e.what();
  auto between = [&](std::string_view open, std::string_view close) -> std::string {
    for (std::size_t at = message.find(open); at != std::string::npos; at = message.find(open, at + 1)) {
      const std::size_t begin = at + open.size();
      const std::size_t end = message.find(close, begin);
      if (end == std::string::npos) break;
      if (std::string c = columnOf(message.substr(begin, end - begin), columns); !c.empty()) return c;
    }
    return {};
  };
  for (auto [open, close] : {std::pair{"\".\"", "\""}, {"(\"", "\" ="}})
    if (std::string c = between(open, close); !c.empty()) return c;
  return {};
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(pathFromNative(path), ec);
}

void copyRows(CopyComponents& c, const std::string& filePath, std::string_view tableName, std::string_view keyField,
              CopyProgress& progress) {
  CopyReport& report = progress.report;
  const bool present = exists(filePath);
  const DerivedRule rule = derivedRule(tableName, present);
  if (!present && rule == DerivedRule::None) return;

  std::string source = filePath;
  if (rule != DerivedRule::None) {
    source = derivedSource(rule, folderOfPath(filePath));
    if (rule == DerivedRule::YearReport && !exists(source)) return;
  }
  c.CDS_Dat.reset();
  report.source = source;
  c.CDS_Dat = c.files ? c.files->take(source) : TableFile::load(source);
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

  if (rule != DerivedRule::None) {
    writeDerivedRows(rule, c, file, tableName, keyField, progress);
    return;
  }

  // The field of each parameter, worked out once for the table, on the plain INSERT, whose
  // parameters are the columns in order.
  std::vector<FieldOfParam> mapping;
  for (int p = 0; p < insert.paramCount(); ++p)
    if (auto f = file.findField(insert.paramName(p)))
      mapping.push_back({p, *f, isBlobField(file.fields()[static_cast<std::size_t>(*f)].type)});
  const int isupParam = tableName == "tbPGProjects" ? requireParam(insert, "ISUP") : -1;
  const int keyFieldIndex = keyField.empty() ? -1 : file.fieldIndex(keyField);
  BlockWriter writer(c, tableName, keyField, file.rowCount(), progress);

  // The plain INSERT's parameters are the columns in order, so a parameter's index is its
  // column's; columns without a field go in as NULL.
  const std::string keyColumn = keyFieldIndex >= 0 ? columnOf(keyField, progress.columns) : "";
  for (; !file.eof(); file.next()) {
    if (c.stop) c.stop->check();
    PendingRow row;
    row.position = ++report.rowsRead;
    row.values.resize(writer.columnCount());
    try {
      for (const FieldOfParam& m : mapping) row.values[static_cast<std::size_t>(m.param)] = fieldValue(file, m);
      if (isupParam >= 0) row.values[static_cast<std::size_t>(isupParam)] = Value(0);
      if (keyFieldIndex >= 0) {
        progress.column = keyColumn.empty() ? std::string(keyField) : keyColumn;
        row.key = file.integer(keyFieldIndex);
        row.keyNull = file.isNull(keyFieldIndex);
        progress.column.clear();
      }
    } catch (const std::exception&) {
      const std::string column = progress.column;
      writer.finish();  // the rows before this one are written, as row by row
      progress.at(row.position);
      progress.column = column;
      throw;
    }
    writer.add(std::move(row));
  }
  writer.finish();
}

}  // namespace

CopyReport CopyTable(CopyComponents& c, const std::string& filePath, std::string_view tableName,
                     std::string_view keyField) {
  CopyReport r;
  CopyProgress progress{r};
  try {
    copyRows(c, filePath, tableName, keyField, progress);
    return r;
  } catch (const std::exception& e) {
    CopyFailure f;
    f.row = progress.row;
    f.key = progress.key;
    f.message = e.what();
    f.column = progress.column.empty() ? columnNamed(e, progress.columns) : progress.column;
    // Rows read ahead of the failing one, to travel with it, do not count as read.
    if (f.row > 0) r.rowsRead = std::min(r.rowsRead, f.row);
    if (const auto* d = dynamic_cast<const db::DatabaseError*>(&e)) {
      f.sqlCode = d->sqlCode();
      f.engineCode = d->engineCode();
    }
    r.failure = std::move(f);
    return r;
  }
}

}  // namespace halvoris
