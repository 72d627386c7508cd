#pragma once
// Stepping a table's key generator ("GEN_" + the table name without its prefix).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/client/statement.h"

namespace halvoris {

// One generator statement prepared once, executed as often as needed.
class KeyGenerator {
 public:
  KeyGenerator(db::Database& database, std::string_view tableName);

  // Advances the generator by `step` and returns the new value, or -1 when the query yields NULL.
  std::int64_t step(std::int64_t step = 1);

  // Brings `last` up to `key` the way stepping by one until last >= key would, with at most
  // two statements: one step of 1, then one jump of the remaining distance. Throws when the
  // query yields NULL while the key is still ahead.
  void advanceTo(std::int64_t key, std::int64_t& last);

  const std::string& name() const { return name_; }

 private:
  std::optional<std::int64_t> stepRaw(std::int64_t by);
  std::string name_;
  db::Statement statement_;
};

// Advances the table's generator by one: the new value, or -1 when the query yields NULL.
std::int64_t NextKeyValue(db::Database& database, std::string_view tableName);

}  // namespace halvoris
