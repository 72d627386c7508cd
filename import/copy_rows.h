#pragma once
// What the parts of a table copy share: where the copy stands, for a failure's detail, and the
// parameters they look up by name.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/client/statement.h"
#include "import/table_copy.h"

namespace halvoris {

// The row being written and what has been written, kept up to date for a failure's detail.
struct CopyProgress {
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

inline int requireParam(const db::Statement& s, std::string_view name) {
  const int i = s.paramIndex(name);
  if (i < 0) throw std::runtime_error("the table has no column " + std::string(name));
  return i;
}

}  // namespace halvoris
