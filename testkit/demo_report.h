#pragma once
// Table files and whole reports built from the kinds' table definitions and demo rows, so that
// tests and the demo import exactly what they then compare with the database.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/kinds.h"
#include "testkit/demo_data.h"
#include "testkit/schema.h"
#include "testkit/tablefile_writer.h"

namespace halvoris::testkit {

// The table-file fields of a table: one per column, typed after it.
std::vector<CdsField> tableFileFields(const TableDef& table);
// The binary table file of a table's rows.
std::string tableFileBytes(const TableDef& table, const std::vector<Row>& rows);

// The tables and rows a report of the kind carries, keyed by catalogue entry.
struct ReportContent {
  Kind kind;
  int generation = 2;
  std::vector<TableDef> tables;          // tableDefs(kind, generation)
  std::map<int, std::vector<Row>> rows;  // entry → rows; an entry without rows here has no table file
};

// The demo rows of every imported entry, with the demo enterprise code in entry 1.
ReportContent demoReportContent(Kind kind, int generation = 2);

// The content with entry `entry` holding `count` rows: its demo rows over and over, each with a
// key of its own (for a run that takes a while). std::invalid_argument for an entry without rows.
ReportContent withManyRows(ReportContent content, int entry, int count);

// The report's ZIP bytes: one table file per entry in `content.rows`, named by the catalogue's
// table-file rule.
std::string buildReportFile(const ReportContent& content);

}  // namespace halvoris::testkit
