/*
 * Turns table definitions and their rows into binary table files and packs these into a report.
 * Control runs from demoReportContent, which gathers the rows, through an optional withManyRows,
 * which swells one entry, to buildReportFile, which encodes each entry with tableFileBytes.
 * Catalogue entries count from 1 while the table and data vectors count from 0, hence the entry -
 * 1 at each lookup.
 */
#include "testkit/demo_report.h"

#include <stdexcept>
#include <string>

#include "testkit/report_builder.h"

namespace halvoris::testkit {

using tablefile::FieldType;

// Fields keep the order of the columns, which tableFileBytes relies on: it adds the cells of a row
// by position, without names.
std::vector<CdsField> tableFileFields(const TableDef& table) {
  std::vector<CdsField> fields;
  for (const ColumnDef& c : table.columns) {
    switch (c.type) {
      case ColumnType::SmallInt:
        fields.emplace_back(c.name, FieldType::Int16);
        break;
      case ColumnType::Integer:
        fields.emplace_back(c.name, FieldType::Int32);
        break;
      case ColumnType::BigInt:
        fields.emplace_back(c.name, FieldType::Int64);
        break;
      case ColumnType::Numeric:
        // The column's length serves as the BCD precision: length 15 and scale 2 give a field of
        // 15 digits, 2 of them decimals.
        fields.emplace_back(c.name, FieldType::Bcd, c.length, c.scale);
        break;
      case ColumnType::Double:
        fields.emplace_back(c.name, FieldType::Double);
        break;
      case ColumnType::Date:
        fields.emplace_back(c.name, FieldType::Date);
        break;
      case ColumnType::Time:
        fields.emplace_back(c.name, FieldType::Time);
        break;
      case ColumnType::Timestamp:
        fields.emplace_back(c.name, FieldType::DateTime);
        break;
      case ColumnType::Char:
      case ColumnType::VarChar:
        fields.emplace_back(c.name, FieldType::String, c.length);
        break;
      case ColumnType::TextBlob:
        fields.emplace_back(c.name, FieldType::Memo);
        break;
      case ColumnType::BinaryBlob:
        fields.emplace_back(c.name, FieldType::Blob);
        break;
    }
  }
  return fields;
}

std::string tableFileBytes(const TableDef& table, const std::vector<Row>& rows) {
  TableFileWriter writer(tableFileFields(table));
  for (const Row& row : rows) {
    std::vector<Cell> cells;
    // Cell's constructor marks a null Value as Kind::Null, so NULLs need no case of their own
    // here.
    for (const Value& v : row) cells.emplace_back(v);
    writer.addRow(std::move(cells));
  }
  return writer.bytes();
}

ReportContent demoReportContent(Kind kind, int generation) {
  ReportContent content{kind, generation, tableDefs(kind, generation), {}};
  const auto data = demoData(kind, generation);
  const int imported = importedEntryCount(kind, generation);
  // Entries above the imported count get no key in the map, and buildReportFile therefore writes
  // no table file for them.
  for (int entry = 1; entry <= imported; ++entry) content.rows[entry] = data[static_cast<std::size_t>(entry - 1)];
  return content;
}

ReportContent withManyRows(ReportContent content, int entry, int count) {
  const TableDef& table = content.tables.at(static_cast<std::size_t>(entry - 1));
  const auto given = content.rows.find(entry);
  if (given == content.rows.end() || given->second.empty())
    throw std::invalid_argument("entry " + std::to_string(entry) + " has no demo rows to repeat");
  // A copy, because `rows` below is the same vector and is cleared before the demo rows are read
  // again.
  const std::vector<Row> demo = given->second;
  std::vector<Row>& rows = content.rows[entry];
  rows.clear();
  // With 3 demo rows, i = 4 repeats the second one (4 % 3 = 1) under key 100004. A count of 0
  // leaves the entry in place with no rows, so its table file is still written.
  for (int i = 0; i < count; ++i) {
    Row row = demo.at(static_cast<std::size_t>(i) % demo.size());
    for (std::size_t c = 0; c < table.columns.size(); ++c)
      if (table.columns[c].isKey) row[c] = Value(std::int64_t{100000} + i);
    rows.push_back(std::move(row));
  }
  return content;
}

std::string buildReportFile(const ReportContent& content) {
  std::vector<ReportEntry> entries;
  for (const auto& [entry, rows] : content.rows) {
    ReportEntry e;
    e.name = tableFileName(content.kind, entry);
    e.data = tableFileBytes(content.tables[static_cast<std::size_t>(entry - 1)], rows);
    entries.push_back(std::move(e));
  }
  return buildReport(entries);
}

}  // namespace halvoris::testkit
