/*
 * Reads a whole table and reduces it to a row count and one 64-bit sum. Each row starts a new
 * hash, takes in its values in column order and is scrambled before it joins the sum, so the order
 * of the rows does not matter while that of the columns does.
 */
#include "import/table_digest.h"

#include <cstring>

#include "data/client/statement.h"

namespace halvoris {

namespace {

// FNV-1a over a row's values, each with its type and length so that no two rows run together.
class RowHash {
 public:
  void add(std::string_view bytes) {
    // The length goes first: "ab", "c" goes in as 2ab1c and "a", "bc" as 1a2bc, where the bytes
    // alone would be abc both times.
    mix(static_cast<std::uint64_t>(bytes.size()));
    for (unsigned char c : bytes) step(c);
  }
  void mix(std::uint64_t v) {
    // Low byte first by shifting, whatever the machine's byte order: 258 goes in as 2, 1 and six
    // zeros.
    for (int i = 0; i < 8; ++i) step(static_cast<unsigned char>(v >> (8 * i)));
  }
  // A final scramble, so that the sum of rows that differ in one value differs too.
  std::uint64_t value() const {
    std::uint64_t z = h_ + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  void step(unsigned char c) {
    h_ ^= c;
    h_ *= 0x100000001b3ULL;
  }
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

void addValue(RowHash& h, const Value& v) {
  // The type keeps values of equal content apart, such as Int 0 and Bool false; for Null it is all
  // that goes in.
  h.mix(static_cast<std::uint64_t>(v.type()));
  switch (v.type()) {
    case Value::Type::Null:
      break;
    case Value::Type::Bool:
      h.mix(v.asBool() ? 1 : 0);
      break;
    case Value::Type::Int:
      h.mix(static_cast<std::uint64_t>(v.asInt()));
      break;
    case Value::Type::Double: {
      const double d = v.asDouble();
      std::uint64_t bits = 0;
      // The bit pattern is hashed, so 0.0 and -0.0 count as different.
      std::memcpy(&bits, &d, sizeof bits);
      h.mix(bits);
      break;
    }
    case Value::Type::Decimal:
      h.add(v.asDecimal().text);
      break;
    case Value::Type::Date:
      h.mix(static_cast<std::uint64_t>(v.asDate().dayNumber));
      break;
    case Value::Type::Time:
      h.mix(static_cast<std::uint64_t>(v.asTime().ticks));
      break;
    case Value::Type::DateTime:
      h.mix(static_cast<std::uint64_t>(v.asDateTime().date.dayNumber));
      h.mix(static_cast<std::uint64_t>(v.asDateTime().time.ticks));
      break;
    case Value::Type::Text:
    case Value::Type::Bytes:
      h.add(v.asBytes());
      break;
  }
}

}  // namespace

TableDigest digestTable(db::Database& database, db::Transaction& transaction, std::string_view table) {
  db::Statement select(database, transaction);
  select.prepare("select * from " + std::string(table));
  select.open();
  TableDigest d;
  const int columns = select.columnCount();
  while (select.fetch()) {
    RowHash h;
    for (int i = 0; i < columns; ++i) addValue(h, select.value(i));
    ++d.rows;
    // Wraps modulo 2^64. Adding keeps equal rows visible: hashes 5, 5 and 7 give 17, where XOR
    // would leave 7 as if the pair were absent.
    d.digest += h.value();
  }
  return d;
}

}  // namespace halvoris
