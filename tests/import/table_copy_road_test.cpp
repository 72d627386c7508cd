// A table copy on either road (the embedded engine, and the Firebird server through
// "localhost:path") ends as the row-by-row loop ends: rows value by value against the same values
// inserted one by one, triggers that see the generator where the loop puts it, generators exact
// after success and within bounds after a failure, and the failing row's position, key and column.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/formats.h"
#include "data/client/database.h"
#include "data/client/login.h"
#include "data/client/transaction.h"
#include "harness.h"
#include "import/table_copy.h"
#include "testkit/firebird_fixture.h"
#include "testkit/old_server.h"
#include "testkit/tablefile_writer.h"

namespace halvoris::test {
namespace {

using tablefile::FieldType;
using testkit::Cell;
using testkit::Road;
using testkit::TableFileWriter;

constexpr std::int64_t kStart = 7;  // where the generator stands before each copy
constexpr int kBatch = static_cast<int>(kMaxBlockRows);
constexpr std::size_t kInline = db::kMaxInline;

// How a case's failing row fails.
enum class Fault {
  None,
  DuplicateKey,   // the unique index refuses it, inside a statement
  NullInNotNull,  // the NOT NULL column refuses it, inside a statement
  TooLong,        // a text longer than its column
  NotANumber,     // a text that the INTEGER column cannot take
  KeyNotANumber,  // a key that cannot be read as an integer
};

struct Case {
  const char* what;
  const char* table;  // TB_CASE (no trigger), TB_CASE_T (a trigger that records the generator), TB_LONG_C, TB_LONG_V
  bool keyed;
  int rows;
  int failAt = 0;  // 1-based; 0: none
  Fault fault = Fault::None;
  bool bigBlobs = false;    // BLOBs of 0 bytes, of the inline limit and one byte more
  const char* column = "";  // the column the failure names
};

std::string sizedText(std::size_t n, char c) {
  std::string s(n, c);
  for (std::size_t i = 0; i < n; i += 97) s[i] = static_cast<char>(0xB0 + i % 16);  // GBK-ish lead bytes
  return s;
}

// The key of row r: mostly ahead (some by exactly one), sometimes behind.
std::int64_t keyOf(int r) {
  static std::vector<std::int64_t> keys;
  while (static_cast<int>(keys.size()) <= r) {
    const int i = static_cast<int>(keys.size());
    const std::int64_t previous = keys.empty() ? 0 : keys.back();
    keys.push_back(i % 7 == 3 ? 10 * i - 15 : i % 5 == 1 ? previous + 1 : 10 * i + (i % 3));
  }
  return keys[static_cast<std::size_t>(r)];
}

// The columns of the case tables, and the table file's fields for them.
const char* kCaseColumns =
    "K integer, N smallint, I integer, B bigint, M numeric(15,2), D double precision, F float, DT date, TM time, "
    "TS timestamp, C char(10), V varchar(40), BIN blob sub_type 0, MEMO blob sub_type 1, BO boolean, "
    "NN varchar(10) not null, M4 numeric(4,1), DC decimal(9,3), OC varchar(8) character set octets, SEEN bigint";

std::vector<testkit::CdsField> caseFields(const std::string& table) {
  if (table == "TB_LONG_C")
    return {{"K", FieldType::String, 12}, {"I", FieldType::String, 12}, {"LC", FieldType::String, 32767}};
  if (table == "TB_LONG_V")
    return {{"K", FieldType::String, 12}, {"I", FieldType::String, 12}, {"LV", FieldType::String, 32767}};
  return {{"K", FieldType::String, 12},  {"N", FieldType::Int16},      {"I", FieldType::String, 12},
          {"B", FieldType::Int64},       {"M", FieldType::Bcd, 15, 2}, {"D", FieldType::Double},
          {"F", FieldType::Single},      {"DT", FieldType::Date},      {"TM", FieldType::Time},
          {"TS", FieldType::DateTime},   {"C", FieldType::String, 10}, {"V", FieldType::String, 60},
          {"BIN", FieldType::Blob},      {"MEMO", FieldType::Memo},    {"BO", FieldType::Bool},
          {"NN", FieldType::String, 10}, {"M4", FieldType::Double},    {"DC", FieldType::Double},
          {"OC", FieldType::Bytes, 8}};
}

// Row r (0-based) of a case: NULLs now and then, the case's fault in its failing row.
std::vector<Cell> caseRow(const Case& c, int r) {
  const bool failing = r + 1 == c.failAt;
  std::int64_t key = keyOf(r);
  if (failing && c.fault == Fault::DuplicateKey) key = keyOf(r - 1);
  const Cell k = Cell(Value::text(failing && c.fault == Fault::KeyNotANumber ? "x" : std::to_string(key)));
  const Cell i = Cell(Value::text(failing && c.fault == Fault::NotANumber ? "abc" : std::to_string(r + 1)));
  const std::string table = c.table;
  if (table == "TB_LONG_C" || table == "TB_LONG_V") {
    const std::size_t longest = table == "TB_LONG_C" ? 32767 : 32765;
    const std::size_t n = failing && c.fault == Fault::TooLong ? longest + 1
                          : r % 3 == 0                         ? longest
                          : r % 3 == 1                         ? 1
                                                               : 0;
    return {k, i, r % 5 == 4 ? Cell::null() : Cell(Value::text(sizedText(n, 'q')))};
  }
  const bool nulls = r % 6 == 5;
  auto orNull = [&](Cell v) { return nulls ? Cell::null() : v; };
  const std::size_t smallSizes[] = {0, 3, 40, 200};
  const std::size_t bigSizes[] = {0, kInline, kInline + 1, 1};
  const std::size_t* sizes = c.bigBlobs ? bigSizes : smallSizes;
  std::string bin(sizes[r % 4], '\0');
  for (std::size_t b = 0; b < bin.size(); ++b) bin[b] = static_cast<char>((r * 31 + b * 7) & 0xFF);
  Decimal m;
  Decimal::parse(std::to_string(r * 37 - 500) + "." + std::to_string(r % 100), m);
  return {
      k,
      orNull(Cell(Value(static_cast<std::int64_t>(r % 300 - 150)))),
      i,
      orNull(Cell(Value(static_cast<std::int64_t>(r) * 100000007))),
      orNull(Cell(Value(m))),
      orNull(Cell(Value(r / 8.0 - 3.25))),
      orNull(Cell(Value(static_cast<double>(r) * 0.5f))),
      orNull(Cell(Value(Date::fromYmd(1990 + r % 40, 1 + r % 12, 1 + r % 28)))),
      orNull(Cell(Value(Time::fromHms(r % 24, r % 60, (r * 7) % 60)))),
      orNull(Cell(Value(DateTime{Date::fromYmd(2000 + r % 20, 1 + r % 12, 1 + r % 27), Time::fromHms(r % 24, 5, 6)}))),
      orNull(Cell(Value::text(r % 4 == 0 ? "" : "\xD6\xD0" + std::to_string(r)))),
      Cell(Value::text(failing && c.fault == Fault::TooLong ? sizedText(41, 'v')
                       : r % 9 == 8                         ? sizedText(40, 'w')
                       // blanks past the column's length, which the engine cuts
                       : r % 9 == 7 ? "v" + std::to_string(r) + std::string(45, ' ')
                                    : "v" + std::to_string(r))),
      orNull(Cell(Value::bytes(bin))),
      orNull(Cell(Value::text(sizedText(sizes[(r + 1) % 4], 'm')))),
      orNull(Cell(Value(r % 2 == 0))),
      failing && c.fault == Fault::NullInNotNull ? Cell::null() : Cell(Value::text("nn" + std::to_string(r))),
      orNull(Cell(Value(r / 4.0 - 99.5))),
      orNull(Cell(Value(r * 1.125 - 7.0625))),
      orNull(Cell(Value::bytes(std::string("\0\xff", 2) + std::to_string(r % 1000))))};
}

// The generator as the row-by-row loop leaves it after the keys, and where it stood at each row's insert.
std::int64_t loopEnd(const std::vector<std::int64_t>& keys, std::vector<std::int64_t>* seen = nullptr) {
  std::int64_t g = kStart, last = -1;
  for (std::int64_t k : keys) {
    if (k > last) last = g = std::max(g + 1, k);
    if (seen) seen->push_back(g);
  }
  return g;
}

class CopyRoad : public ::testing::TestWithParam<Road> {
 protected:
  void SetUp() override {
    if (GetParam() == Road::Server && !testkit::serverListening()) GTEST_SKIP() << "no Firebird server on 127.0.0.1";
    ApplyLocaleFormats();
    db.emplace(3, GetParam());
    std::string script;
    for (const char* t : {"TB_CASE", "TB_CASE_T", "TB_CASE_REF"})
      script += "create table " + std::string(t) + " (" + kCaseColumns + ");\n";
    for (const char* t : {"TB_LONG_C", "TB_LONG_C_REF"})
      script += "create table " + std::string(t) + " (K integer, I integer, LC char(32767));\n";
    for (const char* t : {"TB_LONG_V", "TB_LONG_V_REF"})
      script += "create table " + std::string(t) + " (K integer, I integer, LV varchar(32765));\n";
    for (const char* t : {"TB_CASE", "TB_CASE_T", "TB_LONG_C", "TB_LONG_V"})
      script += "create generator GEN_" + std::string(t + 3) + ";\ncreate unique index " + t + "_K on " + t + " (K);\n";
    db->run(script);
    db->execute(
        "create trigger TB_CASE_T_BI for TB_CASE_T before insert as begin new.SEEN = gen_id(GEN_CASE_T, 0); end");
    database.open(db->path(), db::dbLoginFromEnvironment());
  }

  // The rows of a table in row order (its I column), every column but SEEN rendered; SEEN apart.
  std::vector<std::string> rowsOf(const std::string& table, std::vector<std::int64_t>* seen = nullptr) {
    db::Statement q(database);
    q.prepare("select * from " + table + " order by I");
    q.open();
    std::vector<std::string> out;
    while (q.fetch()) {
      std::string line;
      for (int i = 0; i < q.columnCount(); ++i) {
        if (q.columnName(i) == "SEEN") {
          if (seen) seen->push_back(q.value(i).isNull() ? -1 : q.value(i).asInt());
          continue;
        }
        line += render(q.value(i)) + "|";
      }
      out.push_back(line);
    }
    return out;
  }

  // The first `rows` rows of the file, inserted one by one with a plain INSERT, as the loop would.
  void fillReference(const std::string& path, const std::string& table, int rows) {
    tablefile::TableFile file = tablefile::TableFile::load(path);
    db::Statement insert(database);
    testkit::preparePlainInsert(insert, table);
    for (int r = 0; r < rows && !file.eof(); ++r, file.next()) {
      for (int p = 0; p < insert.paramCount(); ++p) {
        const auto f = file.findField(insert.paramName(p));
        if (!f) continue;
        const FieldType type = file.fields()[static_cast<std::size_t>(*f)].type;
        Value v = file.value(*f);
        if ((type == FieldType::Blob || type == FieldType::Memo) && v.isNull()) v = Value::bytes({});
        insert.setParam(p, v);
      }
      insert.execute();
    }
  }

  // The file copied into the table through the road, on fresh statements.
  CopyReport copy(const std::string& path, const std::string& table, const std::string& keyField) {
    db::Statement test(database), insert(database);
    std::optional<tablefile::TableFile> cds;
    CopyComponents components{database, test, insert, cds};
    return CopyTable(components, path, table, keyField);
  }

  std::int64_t generator(const std::string& name) {
    db::Statement q(database);
    q.prepare("select gen_id(" + name + ", 0) from rdb$database");
    q.execute();
    return q.value(0).asInt();
  }

  std::optional<testkit::TempDatabase> db;
  db::Database database;
};

TEST_P(CopyRoad, EndsAsRowByRow) {
  const int batch = kBatch;
  const Case cases[] = {
      {"keyed, two batches and a part", "TB_CASE", true, 2 * batch + 9},
      {"unkeyed", "TB_CASE", false, 2 * batch + 9},
      {"a trigger that records the generator", "TB_CASE_T", true, 2 * batch + 9},
      {"a table of one row", "TB_CASE_T", true, 1},
      {"a table of exactly a batch", "TB_CASE_T", true, batch},
      {"a batch and one row", "TB_CASE", true, batch + 1},
      {"BLOBs of 0 bytes, of the inline limit and one byte more", "TB_CASE_T", true, batch + 5, 0, Fault::None, true},
      {"the longest CHAR", "TB_LONG_C", true, batch + 3},
      {"the longest VARCHAR", "TB_LONG_V", false, batch + 3},
      {"a NULL in a NOT NULL column in the first row of the table", "TB_CASE", true, 2 * batch, 1, Fault::NullInNotNull,
       false, "NN"},
      {"a duplicate key in the first row of a batch", "TB_CASE_T", true, 3 * batch, batch + 1, Fault::DuplicateKey,
       false, "K"},
      {"a duplicate key in the middle of a batch", "TB_CASE", false, 3 * batch, batch + batch / 2, Fault::DuplicateKey,
       false, "K"},
      {"a duplicate key in the last row of a batch", "TB_CASE_T", true, 3 * batch, 2 * batch, Fault::DuplicateKey,
       false, "K"},
      {"a NULL in a NOT NULL column in the last row of the table", "TB_CASE_T", true, 2 * batch + 9, 2 * batch + 9,
       Fault::NullInNotNull, false, "NN"},
      {"a NULL in a NOT NULL column in a table of one row", "TB_CASE", true, 1, 1, Fault::NullInNotNull, false, "NN"},
      {"a text too long in the middle of a batch", "TB_CASE_T", true, 2 * batch, batch / 2, Fault::TooLong, false, "V"},
      {"a text too long in the last row of the table", "TB_CASE", false, batch, batch, Fault::TooLong, false, "V"},
      {"a CHAR one byte too long", "TB_LONG_C", true, batch + 3, batch + 2, Fault::TooLong, false, "LC"},
      {"a value that does not convert in the first row of a batch", "TB_CASE_T", true, 2 * batch, batch + 1,
       Fault::NotANumber, false, "I"},
      {"a key that is no number in the middle of a batch", "TB_CASE", true, 2 * batch, batch + 7, Fault::KeyNotANumber,
       false, "K"},
      {"a duplicate key beside BLOBs past the inline limit", "TB_CASE_T", true, batch + 5, batch + 3,
       Fault::DuplicateKey, true, "K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string table = c.table, gen = "GEN_" + table.substr(3);
    const std::string reference = (table == "TB_CASE_T" ? std::string("TB_CASE") : table) + "_REF";
    {
      db::Statement set(database);
      set.prepare("set generator " + gen + " to " + std::to_string(kStart));
      set.execute();
    }
    database.transaction().commitRetaining();
    TableFileWriter file(caseFields(table));
    std::vector<std::int64_t> keys;  // those the loop reads, up to the failing row
    for (int r = 0; r < c.rows; ++r) {
      file.addRow(caseRow(c, r));
      const bool failing = r + 1 == c.failAt;
      if (c.failAt == 0 || r + 1 < c.failAt || (failing && c.fault != Fault::KeyNotANumber))
        keys.push_back(failing && c.fault == Fault::DuplicateKey ? keyOf(r - 1) : keyOf(r));
    }
    std::vector<std::int64_t> allKeys;  // a complete copy's: every key that can be read
    for (int r = 0; r < c.rows; ++r) {
      const bool failing = r + 1 == c.failAt;
      if (!(failing && c.fault == Fault::KeyNotANumber))
        allKeys.push_back(failing && c.fault == Fault::DuplicateKey ? keyOf(r - 1) : keyOf(r));
    }
    const std::string path = db->folder() + "/" + table + ".cds";
    file.save(path);

    const CopyReport report = copy(path, table, c.keyed ? "K" : "");
    const bool ok = report.copied();
    ASSERT_EQ(ok, c.fault == Fault::None) << (report.failure ? report.failure->message : "");

    // The rows that went in, value by value, as the same values inserted one by one.
    const int inserted = c.fault == Fault::None ? c.rows : c.failAt - 1;
    fillReference(path, reference, inserted);
    std::vector<std::int64_t> seen;
    EXPECT_EQ(rowsOf(table, &seen), rowsOf(reference));
    EXPECT_EQ(report.rowsInserted, inserted);
    EXPECT_EQ(report.rowsRead, c.fault == Fault::None ? c.rows : c.failAt);

    if (!c.keyed) {
      EXPECT_EQ(generator(gen), kStart);  // untouched
    } else if (ok) {
      std::vector<std::int64_t> expectedSeen;
      EXPECT_EQ(generator(gen), loopEnd(keys, &expectedSeen));
      if (table == "TB_CASE_T") {
        EXPECT_EQ(seen, expectedSeen);
      }
    } else {
      // No lower than before, no higher than a complete copy.
      EXPECT_GE(generator(gen), kStart);
      EXPECT_LE(generator(gen), loopEnd(allKeys));
    }

    if (c.fault != Fault::None) {
      // A block that ran into a failing row was not refused.
      EXPECT_EQ(report.road.find("此后逐行写入"), std::string::npos) << report.road;
      ASSERT_TRUE(report.failure);
      const CopyFailure& f = *report.failure;
      EXPECT_EQ(f.row, c.failAt);
      if (c.fault == Fault::KeyNotANumber || !c.keyed)
        EXPECT_FALSE(f.key);
      else
        EXPECT_EQ(f.key, std::optional<std::int64_t>(keys.back()));
      EXPECT_EQ(f.column, c.column) << f.message;
      EXPECT_FALSE(f.message.empty());
      if (c.fault == Fault::KeyNotANumber) {
        EXPECT_EQ(f.sqlCode, 0) << f.message;
      } else {
        EXPECT_NE(f.sqlCode, 0) << f.message;
      }
    }
    database.transaction().rollbackRetaining();
  }
}

// Where the engine refuses every block but takes each row on its own (a server's limit, a trigger
// that knows the statement), the rows go one by one and end as row by row.
TEST_P(CopyRoad, BlocksThatTheEngineRefusesEndAsRowByRow) {
  db->execute("create exception E_NO_BLOCK 'no rows through a block'");
  db->execute("create table TB_NOBLOCK (K integer, I integer, SEEN bigint)");
  db->execute("create generator GEN_NOBLOCK");
  db->execute(
      "create trigger TB_NOBLOCK_BI for TB_NOBLOCK before insert as declare n integer; begin "
      "in autonomous transaction do select count(*) from mon$statements where mon$attachment_id = "
      "current_connection and mon$state = 1 and mon$sql_text starting with 'execute block' into n; "
      "if (n > 0) then exception E_NO_BLOCK; new.SEEN = gen_id(GEN_NOBLOCK, 0); end");
  {
    db::Statement set(database);
    set.prepare("set generator GEN_NOBLOCK to " + std::to_string(kStart));
    set.execute();
  }
  database.transaction().commitRetaining();
  TableFileWriter file({{"K", FieldType::Int32}, {"I", FieldType::Int32}});
  std::vector<std::int64_t> keys;
  const int rows = 2 * kBatch + 3;
  for (int r = 0; r < rows; ++r) {
    keys.push_back(keyOf(r));
    file.addRow({Cell(keyOf(r)), Cell(r + 1)});
  }
  const std::string path = db->folder() + "/TB_NOBLOCK.cds";
  file.save(path);
  const CopyReport report = copy(path, "TB_NOBLOCK", "K");
  ASSERT_TRUE(report.copied()) << (report.failure ? report.failure->message : "");
  EXPECT_EQ(report.rowsInserted, rows);
  std::vector<std::int64_t> seen, expectedSeen;
  const std::vector<std::string> stored = rowsOf("TB_NOBLOCK", &seen);
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r)
    EXPECT_EQ(stored[static_cast<std::size_t>(r)],
              render(Value(keyOf(r))) + "|" + render(Value(std::int64_t{r + 1})) + "|");
  EXPECT_EQ(generator("GEN_NOBLOCK"), loopEnd(keys, &expectedSeen));
  EXPECT_EQ(seen, expectedSeen);
}

// The road names each form the server refused on the way, with its codes, and what went instead;
// the rows and the generator end as on any other server.
TEST_P(CopyRoad, TheRoadNamesWhatTheServerRefused) {
  const std::string p = testkit::oldServerProfile();
  const std::string again =
      "再次执行带返回值的 EXECUTE BLOCK（SQLCODE -502，引擎代码 335544569/335544436/335544576），"
      "改用不带返回值的块，块后读生成器";
  const std::string blobText = "BLOB 参数以文本传值（SQLCODE -303，引擎代码 335544378/335544414";
  // The server, the form its version picks (the road begins with it), and what it refuses on the way.
  const std::string returning = "每块至多 32 行（EXECUTE BLOCK，生成器在块内用 MAXVALUE 推进）";
  const std::string readAfter = "每块至多 32 行（EXECUTE BLOCK，生成器在块内用 MAXVALUE 推进，块后读生成器）";
  const std::string caseAfter = "每块至多 32 行（EXECUTE BLOCK，生成器在块内用 CASE 推进，块后读生成器）";
  const std::string alone = "逐行，生成器的步长在本地算出，只在表尾（及键值为空的行之前）一次推进到位";
  struct Expected {
    const char* profile;
    std::string form;
    std::vector<std::string> named;
  } expected[] = {
      {"", returning, {}},
      {"fb25", returning, {}},
      {"fb21", readAfter, {}},
      {"fb20", caseAfter, {}},
      {"fb15", alone, {}},
      {"ib6", alone, {}},
      {"fb21-unannounced", readAfter, {again, blobText}},
      {"fb20-unannounced", caseAfter, {"块内的 MAXVALUE（SQLCODE -804", "改用 CASE", again, blobText}},
      {"fb15-unannounced",
       alone,
       {"EXECUTE BLOCK（SQLCODE -104", "逐行写入", "一步推进生成器（MAXVALUE 与参数）（SQLCODE -804"}},
  };
  const Expected* match = nullptr;
  for (const Expected& e : expected)
    if (p == e.profile) match = &e;
  // An empty form would begin every road.
  if (!match) FAIL() << "no road is expected for the server profile \"" << p << "\"";
  const std::string& form = match->form;
  const std::vector<std::string>& named = match->named;

  db->execute("create table TB_REFUSED (K integer, I integer, MEMO blob sub_type 1)");
  db->execute("create generator GEN_REFUSED");
  TableFileWriter file({{"K", FieldType::Int32}, {"I", FieldType::Int32}, {"MEMO", FieldType::Memo}});
  std::vector<std::int64_t> keys;
  const int rows = 2 * kBatch + 3;
  for (int r = 0; r < rows; ++r) {
    keys.push_back(keyOf(r));
    file.addRow({Cell(keyOf(r)), Cell(r + 1), Cell(Value::text("\xD6\xD0" + std::to_string(r)))});
  }
  const std::string path = db->folder() + "/TB_REFUSED.cds";
  file.save(path);
  const CopyReport report = copy(path, "TB_REFUSED", "K");
  ASSERT_TRUE(report.copied()) << (report.failure ? report.failure->message : "");
  EXPECT_EQ(report.rowsInserted, rows);
  EXPECT_EQ(rowsOf("TB_REFUSED").size(), static_cast<std::size_t>(rows));
  std::int64_t g = 0, last = -1;
  for (std::int64_t k : keys)
    if (k > last) last = g = std::max(g + 1, k);
  EXPECT_EQ(generator("GEN_REFUSED"), g);
  EXPECT_TRUE(report.road.starts_with(form)) << form << "\n" << report.road;
  for (const std::string& n : named) EXPECT_NE(report.road.find(n), std::string::npos) << n << "\n" << report.road;
  if (named.empty()) {
    EXPECT_EQ(report.road.find("服务器拒绝"), std::string::npos) << report.road;
  }
  EXPECT_EQ(report.road.find("块被拒"), std::string::npos) << report.road;
}

INSTANTIATE_TEST_SUITE_P(Embedded, CopyRoad, ::testing::Values(Road::Embedded));
INSTANTIATE_TEST_SUITE_P(Server, CopyRoad, ::testing::Values(Road::Server));

}  // namespace
}  // namespace halvoris::test
