#include "import/table_digest.h"

#include <cstring>

#include "data/client/statement.h"

namespace halvoris {

// FNV-1a over a row's values, each with its type and length so that no two rows run together.
void RowDigest::step(unsigned char c) {
  h_ ^= c;
  h_ *= 0x100000001b3ULL;
}

void RowDigest::mix(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) step(static_cast<unsigned char>(v >> (8 * i)));
}

void RowDigest::bytes(std::string_view b) {
  mix(static_cast<std::uint64_t>(b.size()));
  for (unsigned char c : b) step(c);
}

void RowDigest::add(const Value& v) {
  mix(static_cast<std::uint64_t>(v.type()));
  switch (v.type()) {
    case Value::Type::Null:
      break;
    case Value::Type::Bool:
      mix(v.asBool() ? 1 : 0);
      break;
    case Value::Type::Int:
      mix(static_cast<std::uint64_t>(v.asInt()));
      break;
    case Value::Type::Double: {
      const double d = v.asDouble();
      std::uint64_t bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      mix(bits);
      break;
    }
    case Value::Type::Decimal:
      bytes(v.asDecimal().text);
      break;
    case Value::Type::Date:
      mix(static_cast<std::uint64_t>(v.asDate().dayNumber));
      break;
    case Value::Type::Time:
      mix(static_cast<std::uint64_t>(v.asTime().ticks));
      break;
    case Value::Type::DateTime:
      mix(static_cast<std::uint64_t>(v.asDateTime().date.dayNumber));
      mix(static_cast<std::uint64_t>(v.asDateTime().time.ticks));
      break;
    case Value::Type::Text:
    case Value::Type::Bytes:
      bytes(v.asBytes());
      break;
  }
}

void RowDigest::addTo(TableDigest& table) const {
  // A final scramble, so that sums of rows that differ in one value differ too.
  std::uint64_t z = h_ + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  ++table.rows;
  table.digest += z ^ (z >> 31);
}

TableDigest digestTable(db::Database& database, db::Transaction& transaction, std::string_view table) {
  db::Statement select(database, transaction);
  select.prepare("select * from " + std::string(table));
  select.open();
  TableDigest d;
  const int columns = select.columnCount();
  while (select.fetch()) {
    RowDigest row;
    for (int i = 0; i < columns; ++i) row.add(select.value(i));
    row.addTo(d);
  }
  return d;
}

}  // namespace halvoris
