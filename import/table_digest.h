#pragma once
// What a table holds, in brief: its row count and a digest of its rows that does not depend on
// their order. Read before a run changes a table and again before it commits, it tells, after a
// commit or a rollback that went wrong, whether a fresh look finds the table as before, complete,
// or neither.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "data/client/database.h"

namespace halvoris {

struct TableDigest {
  std::int64_t rows = 0;
  std::uint64_t digest = 0;  // the sum of each row's hash
  friend bool operator==(const TableDigest&, const TableDigest&) = default;
};

// Reads every row of `table` in `transaction`.
TableDigest digestTable(db::Database& database, db::Transaction& transaction, std::string_view table);

using TableDigests = std::map<std::string, TableDigest>;

}  // namespace halvoris
