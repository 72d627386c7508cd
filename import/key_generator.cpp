#include "import/key_generator.h"

#include <algorithm>
#include <stdexcept>

#include "common/kinds.h"
#include "data/client/database.h"
#include "data/client/database_error.h"

namespace halvoris {

namespace {

// The name comes from the catalogue, never from a report.
std::string generatorQuery(const std::string& name, const std::string& step) {
  return "Select GEN_ID(" + name + ", " + step + ") from RDB$Generators where RDB$Generator_Name='" + name + "'";
}

}  // namespace

KeyGenerator::KeyGenerator(db::Database& database, std::string_view tableName)
    : database_(database),
      serverStep_(database.server().can.maxvalue && database.server().can.expressionParams),
      name_(generatorName(tableName)),
      // No typed parameter: dialect-1 databases know no BIGINT.
      nextSql_(generatorQuery(name_, "1")),
      advanceSql_(generatorQuery(name_, "maxvalue(1, :KEY - GEN_ID(" + name_ + ", 0))")),
      currentSql_(generatorQuery(name_, "0")),
      nextStatement_(database),
      advanceStatement_(database),
      currentStatement_(database) {}

std::optional<std::int64_t> KeyGenerator::run(db::Statement& s, const std::string& sql,
                                              const std::optional<std::int64_t>& key) {
  if (!s.prepared()) s.prepare(sql);
  if (key) s.setParam(0, Value(*key));
  // One request: the query gives one row (a generator's name is unique).
  s.executeSingleton();
  const Value v = s.hasRow() ? s.value(0) : Value();
  if (v.isNull()) return std::nullopt;
  return v.asInt();
}

std::int64_t KeyGenerator::next() { return run(nextStatement_, nextSql_, std::nullopt).value_or(-1); }

void KeyGenerator::advanceTo(std::int64_t key, std::int64_t& last) {
  if (key <= last) return;
  std::optional<std::int64_t> value;
  if (serverStep_) {
    // One step, then the rest of the way to the key, in one statement: the distance is measured
    // from where the generator stands, whatever moved it since the last advance.
    try {
      if (!advanceStatement_.prepared()) advanceStatement_.prepare(advanceSql_);
    } catch (const db::DatabaseError& e) {
      // The server knows no MAXVALUE or no parameter inside an expression: the plain forms.
      database_.refuseMaxvalue();
      database_.refuseExpressionParams();
      database_.noteRefusal("一步推进生成器（MAXVALUE 与参数）", e, "步长改在本地算出");
      serverStep_ = false;
    }
  }
  if (serverStep_) {
    value = run(advanceStatement_, advanceSql_, key);
  } else {
    // A step of 1 (GEN_ID(G, 1)), then, when the key is still ahead, the rest of the way as a literal:
    // one request where keys follow one another (as often), two for a gap, where steps of 1
    // would cost one per value passed. Between the two
    // another connection could move the generator; it then ends that much further, never lower.
    value = run(nextStatement_, nextSql_, std::nullopt);
    if (value && *value < key) value = step(key - *value);
  }
  forget();
  last = value.value_or(-1);
  // After a NULL, stepping on would never reach the key.
  if (!value && key > last) throw std::runtime_error("generator " + name_ + " gives no value");
}

// A step other than 1 goes as a literal, in a statement of its own: one request, no handle to
// prepare.
std::optional<std::int64_t> KeyGenerator::step(std::int64_t by) {
  if (by == 1) return run(nextStatement_, nextSql_, std::nullopt);
  return database_.selectInteger(generatorQuery(name_, std::to_string(by)));
}

void KeyGenerator::advanceLater(std::int64_t key, std::int64_t& last) {
  if (key <= last) return;
  if (!known_) due_ = current();
  // Where one step and the rest of the way to the key put it.
  due_ = std::max(due_ + 1, key);
  last = due_;
}

void KeyGenerator::catchUp() {
  if (!behind()) return;
  const auto value = step(due_ - *known_);
  if (!value) throw std::runtime_error("generator " + name_ + " gives no value");
  known_ = *value;
  due_ = std::max(due_, *value);
}

std::int64_t KeyGenerator::current() {
  const auto value = run(currentStatement_, currentSql_, std::nullopt);
  if (!value) throw std::runtime_error("generator " + name_ + " gives no value");
  known_ = due_ = *value;
  return *value;
}

std::int64_t NextKeyValue(db::Database& database, std::string_view tableName) {
  return KeyGenerator(database, tableName).next();
}

}  // namespace halvoris
