#pragma once
// What a table holds, in brief: its row count and a digest of its rows that does not depend on
// their order. Taken while the safety copy reads a table, before the run changes it, it tells,
// after a commit or a rollback that went wrong, whether a fresh look finds the table as before;
// "complete" is judged by the row counts written.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/value.h"
#include "data/client/database.h"

namespace halvoris {

struct TableDigest {
  std::int64_t rows = 0;
  std::uint64_t digest = 0;  // the sum of each row's hash
  friend bool operator==(const TableDigest&, const TableDigest&) = default;
};

// One row's hash, its values added in column order.
class RowDigest {
 public:
  void add(const Value& v);
  // Adds the row to `table`.
  void addTo(TableDigest& table) const;

 private:
  void bytes(std::string_view b);
  void mix(std::uint64_t v);
  void step(unsigned char c);
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

// Reads every row of `table` in `transaction`.
TableDigest digestTable(db::Database& database, db::Transaction& transaction, std::string_view table);

using TableDigests = std::map<std::string, TableDigest>;

}  // namespace halvoris
