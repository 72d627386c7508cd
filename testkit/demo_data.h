#pragma once
// Deterministic demo rows for the tables of testkit/schema.h: GBK text, NULLs, empty text,
// CHAR values shorter than their column, BLOBs with every kind of byte, and keys with gaps
// out of order (5, 3, 9 after a table's own tens), so that a generator has to be stepped.

#include <string>
#include <vector>

#include "common/kinds.h"
#include "common/value.h"
#include "testkit/schema.h"

namespace halvoris::testkit {

using Row = std::vector<Value>;

// The enterprise code of a kind's demo database: 20 characters, digits and the kind's letter
// only. It fills kind 1's CHAR(20) code column exactly, so the stored code equals the trimmed
// code of a report built from the same rows.
std::string demoCorpCode(Kind kind);

// The rows of one catalogue table of the kind (one value per column, in column order).
// Columns named like another table's key field refer to that table's rows.
std::vector<Row> demoRows(Kind kind, const TableDef& table);

// Rows of every catalogue table, parallel to tableDefs(kind, schemaGeneration).
std::vector<std::vector<Row>> demoData(Kind kind, int schemaGeneration = 2);

// The demo database: the schema, the system-information row (version "2" in generation 2,
// NULL in generation 1), every demo row, and each generator set to its table's highest key.
std::vector<std::string> demoDatabaseStatements(Kind kind, int schemaGeneration = 2);

}  // namespace halvoris::testkit
