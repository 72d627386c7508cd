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

  // Brings `last` up to `key` exactly where stepping by one until last >= key would: the
  // generator ends at max(its value + 1, key). Where the server takes it, in one statement that
  // measures the distance itself; else a step of 1 and, while the key is still ahead, the rest of
  // the way worked out here and sent as a literal (the plain forms every server takes). Throws when the query yields
  // NULL while the key is still ahead (stepping on would never reach it).
  void advanceTo(std::int64_t key, std::int64_t& last);

  // Whether the advance works its step out in the client (the server lacks the one-statement form).
  bool stepsInClient() const { return !serverStep_; }

  // As advanceTo, but the generator is not moved: where the advances put it is worked out here
  // from where it stood (read once), and catchUp() takes it there in one request. For servers
  // where each request is costly and no statement measures the distance itself.
  void advanceLater(std::int64_t key, std::int64_t& last);
  // Moves the generator to where the advances since it was last read or moved put it (nothing
  // when they put it nowhere new). Another connection's steps in between leave it that much
  // further, never lower.
  void catchUp();
  // Whether advances wait for catchUp().
  bool behind() const { return known_ && due_ > *known_; }
  // Something else moved the generator (a block): it is read again before the next advanceLater.
  void forget() { known_.reset(); }

  // Where the generator stands, without moving it.
  std::int64_t current();

  const std::string& name() const { return name_; }

 private:
  std::optional<std::int64_t> run(db::Statement& s, const std::string& sql, const std::optional<std::int64_t>& key);
  std::optional<std::int64_t> step(std::int64_t by);
  db::Database& database_;
  std::optional<std::int64_t> known_;  // where the generator stood when last read or moved here
  std::int64_t due_ = 0;               // where the advances since put it
  bool serverStep_;
  std::string name_;
  std::string nextSql_;
  std::string advanceSql_;
  std::string currentSql_;
  db::Statement nextStatement_;
  db::Statement advanceStatement_;
  db::Statement currentStatement_;
};

// Advances the table's generator by one: the new value, or -1 when the query yields NULL.
std::int64_t NextKeyValue(db::Database& database, std::string_view tableName);

}  // namespace halvoris
