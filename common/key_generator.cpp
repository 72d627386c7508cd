/*
 * Draws key numbers from a database generator with GEN_ID. KeyGenerator prepares one statement and
 * runs it again for each step with the amount as its parameter, while NextKeyValue prepares its
 * own for a single key. Without a row, or on NULL, step and NextKeyValue give -1.
 */
#include "common/key_generator.h"

#include <stdexcept>

#include "common/kinds.h"

namespace halvoris {

KeyGenerator::KeyGenerator(db::Database& database, std::string_view tableName)
    : name_(generatorName(tableName)), statement_(database) {
  // The name comes from the catalogue, never from a report.
  statement_.prepare("Select GEN_ID(" + name_ + ", cast(:STEP as bigint)) from RDB$Generators where RDB$Generator_Name='" + name_ +
                     "'");
}

std::optional<std::int64_t> KeyGenerator::stepRaw(std::int64_t by) {
  statement_.close();
  statement_.setParam(0, Value(by));
  statement_.execute();
  const Value v = statement_.hasRow() ? statement_.value(0) : Value();
  statement_.close();
  if (v.isNull()) return std::nullopt;
  return v.asInt();
}

std::int64_t KeyGenerator::step(std::int64_t by) { return stepRaw(by).value_or(-1); }

// Stepping by one first shows where the generator really stands. With last 10, key 50 and a first
// result of 20, the jump is 30 and ends at 50, or higher if others draw numbers in between.
void KeyGenerator::advanceTo(std::int64_t key, std::int64_t& last) {
  if (key <= last) return;
  const auto first = stepRaw(1);
  last = first.value_or(-1);
  if (key <= last) return;
  // Stepping on after a NULL would never reach the key.
  if (!first) throw std::runtime_error("generator " + name_ + " gives no value");
  const auto jumped = stepRaw(key - last);
  if (!jumped) throw std::runtime_error("generator " + name_ + " gives no value");
  last = *jumped;
}

std::int64_t NextKeyValue(db::Database& database, std::string_view tableName) {
  const std::string name = generatorName(tableName);
  db::Statement s(database);
  s.prepare("Select GEN_ID(" + name + ",1) " + "from RDB$Generators " + "where RDB$Generator_Name='" + name + "'");
  s.execute();
  const Value v = s.hasRow() ? s.value(0) : Value();
  return v.isNull() ? -1 : v.asInt();
}

}  // namespace halvoris
