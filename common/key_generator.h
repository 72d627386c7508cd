#pragma once
// Stepping a table's key generator ("GEN_" + the table name without its prefix).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/client/statement.h"

namespace halvoris {

// The generator of one table copy. Its statements are prepared once, when first needed, so a
// copy that never steps the generator never needs it to exist.
class KeyGenerator {
 public:
  KeyGenerator(db::Database& database, std::string_view tableName);

  // Advances the generator by one and returns the new value, or -1 when the query yields NULL.
  std::int64_t next();

  // Brings `last` up to `key` exactly where stepping by one until last >= key would, in one
  // statement: the generator ends at max(its value + 1, key). Throws when the query yields NULL
  // while the key is still ahead (stepping on would never reach it).
  void advanceTo(std::int64_t key, std::int64_t& last);

  // For a table whose inserts fire nothing that could read the generator: after the first
  // advance, which learns where the generator stands, later advances are only counted in `last`
  // and taken in one statement by flush(). The generator then ends, and stands at every point
  // where anything could see it, exactly where advancing row by row puts it.
  void holdBackAdvances() { holdBack_ = true; }
  // Takes a held-back advance. Must run before the copy ends, on failure too: generator steps
  // outlive a rollback, and the rows before the failure were advanced for.
  void flush();

  const std::string& name() const { return name_; }

 private:
  std::optional<std::int64_t> run(db::Statement& s, const std::string& sql, const std::optional<std::int64_t>& key);
  std::string name_;
  std::string nextSql_;
  std::string advanceSql_;
  db::Statement nextStatement_;
  db::Statement advanceStatement_;
  bool holdBack_ = false;
  std::optional<std::int64_t> stands_;  // where the generator stands, once an advance has seen it
  std::int64_t target_ = 0;             // a held-back advance's key, when above stands_
};

// Advances the table's generator by one: the new value, or -1 when the query yields NULL.
std::int64_t NextKeyValue(db::Database& database, std::string_view tableName);

}  // namespace halvoris
