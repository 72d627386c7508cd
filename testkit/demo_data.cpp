/*
 * Computes each value from the kind, the table and the row and column numbers. rowsOf fills a
 * table through cell, which settles references, keys and special columns first and leaves the rest
 * to generic. The map from keyOwners ties the tables together, since a column named like another
 * table's key takes that table's values. demoDatabaseStatements turns the same rows into SQL,
 * after the schema and before each table's generator setting. Chinese text is held as UTF-8 here
 * and converted to CP936 when a value is made.
 */
#include "testkit/demo_data.h"

#include <algorithm>
#include <array>
#include <map>

#include "common/text.h"

namespace halvoris::testkit {

namespace {

constexpr std::array<const char*, 8> kPhrases{
    "深圳市华远房地产开发有限公司",
    "福田区深南大道1001号",
    "张伟",
    "李娜",
    "商品房预售",
    "备注：第一期工程",
    "招商银行深圳分行",
    "王芳（项目经理）",
};
constexpr std::array<const char*, 3> kOrganisations{"深圳市华远房地产开发有限公司", "招商银行深圳分行",
                                                    "市住房和建设局"};
constexpr std::array<const char*, 3> kAddresses{"福田区深南大道1001号", "南山区科技园南区8栋", "罗湖区人民南路3号"};
constexpr std::array<const char*, 3> kPeople{"张伟", "李娜", "王芳"};

// A phrase that suits the column's name, so that the demo reads sensibly.
const char* phraseFor(const std::string& column, int row, int index) {
  // Picks by row alone, so the three rows get three different entries, and columns of one row that
  // share a pool agree.
  const auto pick = [&](const auto& pool) { return pool[static_cast<std::size_t>(row) % pool.size()]; };
  if (column.find("ADDRESS") != std::string::npos) return pick(kAddresses);
  // Tested before NAME, so a column such as CORPNAME gets an organisation and not a person.
  if (column.find("CORP") != std::string::npos || column.find("BANK") != std::string::npos ||
      column.find("ORGAN") != std::string::npos)
    return pick(kOrganisations);
  if (column.find("NAME") != std::string::npos && column.find("FILE") == std::string::npos &&
      column.find("TABLE") == std::string::npos)
    return pick(kPeople);
  // Adding the column index makes neighbouring columns of a row differ.
  return kPhrases[static_cast<std::size_t>(row + index) % kPhrases.size()];
}
// Each is two bytes in CP936 and so fills a CHAR(2) column without padding.
constexpr std::array<const char*, 3> kTwoBytes{"甲", "乙", "丙"};
// Indexed by row, so rowCount must not return more than three.
constexpr std::array<int, 3> kKeyOffsets{5, 3, 9};

// One row for the enterprise tables (entry 1), none for one log table, three elsewhere.
int rowCount(Kind kind, const TableDef& table) {
  if (table.entry == 1) return 1;
  if (kind == Kind::Dev && table.keyField == "DELETEID") return 0;
  return 3;
}

// Entry 4 gets the keys 45, 43 and 49. Offsets below 10 keep each entry's keys within its own ten.
std::int64_t ownKey(const TableDef& table, int row) {
  return 10 * table.entry + kKeyOffsets[static_cast<std::size_t>(row)];
}

// The first table of the kind keyed by each key field: the rows that a same-named column
// elsewhere refers to.
std::map<std::string, TableDef> keyOwners(Kind kind, int generation) {
  std::map<std::string, TableDef> owners;
  for (const TableDef& t : tableDefs(kind, generation))
    if (!t.keyField.empty()) owners.emplace(asciiUpper(t.keyField), t);
  return owners;
}

Value referenceTo(Kind kind, const TableDef& owner, int row) {
  const int rows = rowCount(kind, owner);
  // Rows past the owner's last one refer to that last one: with a single-row owner of entry 1,
  // rows 0 to 2 all get 15. For an owner without rows the inner max keeps the index at 0.
  return Value(ownKey(owner, std::min(row, std::max(rows, 1) - 1)));
}

// Row 1 is the negative one: row 1, column 4, scale 2 gives -2472.56. The digit string allows for
// a scale of up to 16.
Decimal decimal(int row, int column, int scale) {
  std::string text = (row == 1 ? "-" : "") + std::to_string((row + 1) * 1234 + column);
  if (scale > 0) text += "." + std::string("5678901234567890").substr(0, static_cast<std::size_t>(scale));
  Decimal d;
  Decimal::parse(text, d);
  return d;
}

std::string shortCode(int row, int column, int length) {
  // Row 0, column 3 gives R1C3; a length of 4 cuts it to R1C.
  const std::string code = "R" + std::to_string(row + 1) + "C" + std::to_string(column);
  // Leave at least one blank for the column to pad.
  return code.substr(0, static_cast<std::size_t>(std::max(length - 1, 1)));
}

Value generic(const ColumnDef& c, int row, int column) {
  // Days run from 10 to 12, so the date is valid in whichever month the column selects.
  const Date day = Date::fromYmd(2019 + row, 1 + column % 12, 10 + row);
  const Time time = Time::fromHms(8 + 3 * row, 5 * column % 60, 30, row == 1 ? 250 : 0);
  switch (c.type) {
    case ColumnType::SmallInt:
      return Value(10 * (row + 1) + column);
    case ColumnType::Integer:
      return Value(1000 * (row + 1) + column);
    case ColumnType::BigInt:
      // Above the 32-bit range, so a value narrowed on its way would show.
      return Value(std::int64_t{3000000000} + 7 * row + column);
    case ColumnType::Numeric:
      return Value(decimal(row, column, c.scale));
    case ColumnType::Double:
      // Multiples of a quarter are exact in binary, so they can be compared without a tolerance.
      return Value(1.5 * (row + 1) + 0.25 * column);
    case ColumnType::Date:
      return Value(day);
    case ColumnType::Time:
      return Value(time);
    case ColumnType::Timestamp:
      return Value(DateTime{day, time});
    case ColumnType::Char:
      if (c.length == 2) return Value::text(utf8ToCp936(kTwoBytes[static_cast<std::size_t>(row) % kTwoBytes.size()]));
      return Value::text(shortCode(row, column, c.length));
    case ColumnType::VarChar: {
      const std::string gbk = utf8ToCp936(phraseFor(asciiUpper(c.name), row, column));
      // Compares the length in CP936 bytes, where a Chinese character takes two, not in UTF-8
      // bytes.
      if (static_cast<int>(gbk.size()) <= c.length) return Value::text(gbk);
      // The added 1 cancels the blank that shortCode leaves, as a VARCHAR is not padded.
      return Value::text(shortCode(row, column, c.length + 1));
    }
    case ColumnType::TextBlob:
      return Value::text(utf8ToCp936("第" + std::to_string(row + 1) + "条：" +
                                     kPhrases[static_cast<std::size_t>(column) % kPhrases.size()] + "\r\n" +
                                     kPhrases[static_cast<std::size_t>(row) % kPhrases.size()]));
    case ColumnType::BinaryBlob: {
      std::string bytes = "\x89PNG\r\n\x1a\n";
      // Appended as a char, because a string literal would end at the zero byte.
      bytes += '\0';
      bytes += '\xff';
      // 37 is odd, so the products do not repeat modulo 256 within the at most 72 steps; the rows'
      // blobs are 34, 58 and 82 bytes long.
      for (int i = 0; i < 24 * (row + 1); ++i) bytes += static_cast<char>((i * 37 + column) & 0xff);
      return Value::bytes(bytes);
    }
  }
  return Value();
}

// One context serves all rows of a table, and cell writes to it.
struct RowContext {
  Kind kind;
  const TableDef& table;
  const std::map<std::string, TableDef>& owners;
  int firstVarChar = -1;  // the column that row 2 leaves empty
};

// The order of the tests matters: the first that matches decides, so keys and references are never
// replaced by the NULL or empty text further down.
Value cell(RowContext& ctx, int r, int col) {
  const ColumnDef& c = ctx.table.columns[static_cast<std::size_t>(col)];
  const std::string name = asciiUpper(c.name);
  const auto owner = ctx.owners.find(name);
  // A table's own key is in the map too; comparing entries keeps it from counting as a reference
  // to itself.
  const bool refersOn = owner != ctx.owners.end() && owner->second.entry != ctx.table.entry;
  // A table keyed by another table's key (user photos by USERNUM) takes that table's keys.
  if (refersOn) return referenceTo(ctx.kind, owner->second, r);
  if (c.isKey) return Value(ownKey(ctx.table, r));
  // Entry 1 names its code column like the system-information table does.
  if (name == sysInfoProbe(ctx.kind).codeColumn) return Value::text(demoCorpCode(ctx.kind));
  if (name == "YEARNUM") return Value(2023 - (r == 2));
  // With YEARNUM the rows become 2023/12, 2023/9 and 2022/6.
  if (name == "MONTHNUM") return Value(12 - 3 * r);
  if (name == "ISUP") return Value(1);  // the import forces it to 0
  // The last of three rows has NULL in columns 3, 5, 7 and so on, unless a rule above has set
  // them.
  if (r == 2 && col >= 2 && col % 2 == 1) return Value();
  // Columns come left to right, so the first VARCHAR to get this far in row 1 is remembered and
  // the later ones get ordinary text.
  if (r == 1 && c.type == ColumnType::VarChar && (ctx.firstVarChar < 0 || ctx.firstVarChar == col)) {
    ctx.firstVarChar = col;
    return Value::text("");
  }
  return generic(c, r, col);
}

std::vector<Row> rowsOf(Kind kind, const TableDef& table, const std::map<std::string, TableDef>& owners) {
  RowContext ctx{kind, table, owners};
  std::vector<Row> rows(static_cast<std::size_t>(rowCount(kind, table)));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t col = 0; col < table.columns.size(); ++col)
      rows[r].push_back(cell(ctx, static_cast<int>(r), static_cast<int>(col)));
  return rows;
}

}  // namespace

std::string demoCorpCode(Kind kind) {
  std::string code = "440300" + std::string(KindLetters(kind));
  // Pads with zeros to 19 characters, which leaves the twentieth for the kind's number.
  code.resize(19, '0');
  return code + std::to_string(kind.number());
}

// Owners come from generation 2, whichever generation the table passed in was taken from.
std::vector<Row> demoRows(Kind kind, const TableDef& table) { return rowsOf(kind, table, keyOwners(kind, 2)); }

std::vector<std::vector<Row>> demoData(Kind kind, int schemaGeneration) {
  const auto owners = keyOwners(kind, schemaGeneration);
  std::vector<std::vector<Row>> data;
  for (const TableDef& t : tableDefs(kind, schemaGeneration)) data.push_back(rowsOf(kind, t, owners));
  return data;
}

std::vector<std::string> demoDatabaseStatements(Kind kind, int schemaGeneration) {
  std::vector<std::string> out = schemaStatements(kind, schemaGeneration);
  const auto info = systemInfoStatements(kind, demoCorpCode(kind),
                                         schemaGeneration >= 2 ? std::optional<std::string_view>("2") : std::nullopt);
  out.insert(out.end(), info.begin(), info.end());
  const std::vector<TableDef> tables = tableDefs(kind, schemaGeneration);
  const auto data = demoData(kind, schemaGeneration);
  // tables and data come from the same kind and generation, so index i means the same table in
  // both.
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const auto inserts = insertStatements(tables[i], data[i]);
    out.insert(out.end(), inserts.begin(), inserts.end());
    const int key = tables[i].keyField.empty() ? -1 : tables[i].columnIndex(tables[i].keyField);
    // Without a key column or any row there is no highest key to set the generator to.
    if (key < 0 || data[i].empty()) continue;
    std::int64_t highest = 0;
    // The highest key need not be in the last row, so all are compared; 45, 43 and 49 set the
    // generator to 49.
    for (const Row& row : data[i]) highest = std::max(highest, row[static_cast<std::size_t>(key)].asInt());
    out.push_back("SET GENERATOR " + tables[i].generator + " TO " + std::to_string(highest));
  }
  return out;
}

}  // namespace halvoris::testkit
