// One table file into one table: the generator rule, name matching and value travel.
#include "import/table_copy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/kinds.h"
#include "data/client/database.h"
#include "data/client/database_error.h"
#include "data/client/login.h"
#include "data/client/transaction.h"
#include "harness.h"
#include "import/key_generator.h"
#include "import/table_file_prefetch.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"

namespace halvoris::test {
namespace {

using tablefile::FieldType;
using testkit::Cell;
using testkit::TableFileWriter;

class TableCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    h.db.execute("create table TB_T_KEYS (K integer, NOTE varchar(10), DATA blob sub_type 0, MEMO blob sub_type 1)");
    h.db.execute("create generator GEN_T_KEYS");
    // A trigger that fills a NULL key from the generator and records where it stands at each insert.
    h.db.execute("create table TB_T_SEEN (K integer, NOTE varchar(10), SEEN integer)");
    h.db.execute("create generator GEN_T_SEEN");
    h.db.execute(
        "create trigger TB_T_SEEN_BI for TB_T_SEEN before insert as begin "
        "if (new.K is null) then new.K = gen_id(GEN_T_SEEN, 1); new.SEEN = gen_id(GEN_T_SEEN, 0); end");
    ASSERT_TRUE(h.connect());
  }
  bool copy(const TableFileWriter& file, std::string_view table = "TB_T_KEYS", std::string_view key = "K") {
    const std::string path = h.db.folder() + "/T.cds";
    file.save(path);
    CopyComponents c{h.dm.IBDatabase, *h.form.IBQTest, *h.form.IBQDB, h.CDS_Dat};
    report = CopyTable(c, path, table, key);
    error = report.failure ? report.failure->message : std::string();
    return report.copied();
  }
  Harness h{Kind::Dev};
  CopyReport report;
  std::string error;
};

TEST_F(TableCopy, TheGeneratorEndsWhereSteppingByOneWouldPutIt) {
  struct Case {
    const char* what;
    std::int64_t start;
    FieldType type;
    std::vector<Value> keys;
    std::int64_t end;  // -1000: the copy fails
  };
  Decimal d25, d35;
  Decimal::parse("2.5", d25);
  Decimal::parse("3.5", d35);
  const Case cases[] = {
      {"5, 3, 9 from 0", 0, FieldType::Int32, {Value(5), Value(3), Value(9)}, 9},
      {"5, 3, 9 from 100: one step", 100, FieldType::Int32, {Value(5), Value(3), Value(9)}, 101},
      {"a key equal to the generator still takes the first step", 7, FieldType::Int32, {Value(7)}, 8},
      {"no rows: untouched", 40, FieldType::Int32, {}, 40},
      {"a NULL key counts as 0", 0, FieldType::Int32, {Value()}, 1},
      {"negative keys take no step", 0, FieldType::Int32, {Value(-5), Value(-2)}, 0},
      {"a far key is reached exactly", 3, FieldType::Int64, {Value(std::int64_t{1000000}), Value(999999)}, 1000000},
      {"string keys are decimal integers", 0, FieldType::String, {Value::text("12"), Value::text("4")}, 12},
      {"a non-numeric string key fails", 0, FieldType::String, {Value::text("abc")}, -1000},
      {"an empty string key fails", 0, FieldType::String, {Value::text("")}, -1000},
      {"floats round half to even", 0, FieldType::Double, {Value(2.5)}, 2},
      {"BCD rounds half to even", 0, FieldType::Bcd, {Value(d35), Value(d25)}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.db.execute("set generator GEN_T_KEYS to " + std::to_string(c.start));
    TableFileWriter file({{"K", c.type, c.type == FieldType::String ? 10 : (c.type == FieldType::Bcd ? 10 : 0),
                           c.type == FieldType::Bcd ? 1 : 0}});
    for (const Value& k : c.keys) file.addRow({Cell(k)});
    const bool ok = copy(file);
    EXPECT_EQ(ok, c.end != -1000) << error;
    if (ok) {
      EXPECT_EQ(h.generator("GEN_T_KEYS"), c.end);
    }
    h.dm.IBTransaction.rollbackRetaining();
  }
}

TEST_F(TableCopy, ATriggerSeesTheGeneratorWhereSteppingRowByRowPutsIt) {
  struct Case {
    const char* what;
    std::int64_t start;
    std::vector<Value> keys;
    std::vector<std::string> rows;  // "K:SEEN", sorted
    std::int64_t end;
  };
  const Case cases[] = {
      {"5, 3, 9 from 0", 0, {Value(5), Value(3), Value(9)}, {"3:5", "5:5", "9:9"}, 9},
      // The trigger moves the generator: the next advance starts from where it stands.
      {"a NULL key filled by the trigger", 0, {Value(5), Value(), Value(9)}, {"5:5", "6:6", "9:9"}, 9},
      {"5, 3, 9 from 100", 100, {Value(5), Value(3), Value(9)}, {"3:101", "5:101", "9:101"}, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.db.execute("set generator GEN_T_SEEN to " + std::to_string(c.start));
    TableFileWriter file({{"K", FieldType::Int32}});
    for (const Value& k : c.keys) file.addRow({Cell(k)});
    ASSERT_TRUE(copy(file, "TB_T_SEEN")) << error;
    std::vector<std::string> rows;
    for (const auto& r : h.rows("TB_T_SEEN"))
      rows.push_back(std::to_string(r[0].asInt()) + ":" + std::to_string(r[2].asInt()));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(h.generator("GEN_T_SEEN"), c.end);
    h.dm.IBTransaction.rollbackRetaining();
  }
}

// Generator steps outlive the rollback, so a failed copy must leave the generator no lower than
// it stood and no higher than a complete copy would put it: at least where the rows before the
// failure took it, at most where the failing row's key (when it was read) would.
TEST_F(TableCopy, AFailedCopyLeavesTheGeneratorWhereTheRowsBeforeTookIt) {
  struct Case {
    const char* what;
    FieldType keyType;
    std::vector<std::pair<Value, const char*>> rows;  // key, NOTE
    std::int64_t atLeast, atMost;
  };
  const Case cases[] = {
      {"a key that is not a number",
       FieldType::String,
       {{Value::text("5"), "a"}, {Value::text("9"), "b"}, {Value::text("x"), "c"}},
       9,
       9},
      {"an insert that fails after its key's advance",
       FieldType::Int32,
       {{Value(5), "a"}, {Value(9), "b"}, {Value(20), "far too long"}},
       9,
       20},
  };
  for (const char* table : {"TB_T_KEYS", "TB_T_SEEN"}) {
    const std::string generator = generatorName(table);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(table) + ": " + c.what);
      h.db.execute("set generator " + generator + " to 0");
      TableFileWriter file(
          {{"K", c.keyType, c.keyType == FieldType::String ? 10 : 0}, {"NOTE", FieldType::String, 20}});
      for (const auto& [key, note] : c.rows) file.addRow({Cell(key), Cell(note)});
      EXPECT_FALSE(copy(file, table));
      EXPECT_GE(h.generator(generator), c.atLeast) << error;
      EXPECT_LE(h.generator(generator), c.atMost) << error;
      h.dm.IBTransaction.rollbackRetaining();
    }
  }
}

TEST_F(TableCopy, FieldsMatchColumnsWithoutRegardToCase) {
  TableFileWriter file({{"note", FieldType::String, 10}, {"Extra", FieldType::Int32}, {"k", FieldType::Int32}});
  file.addRow({Cell("abc"), Cell(1), Cell(3)});
  ASSERT_TRUE(copy(file)) << error;
  const auto rows = h.rows("TB_T_KEYS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(render(rows[0][0]), "i:3");
  EXPECT_EQ(render(rows[0][1]), "s:abc");
  EXPECT_TRUE(rows[0][2].isNull());  // a column without a field goes in as NULL
}

TEST_F(TableCopy, BlobsTravelAsBytesAndNullBecomesEmpty) {
  TableFileWriter file({{"K", FieldType::Int32}, {"DATA", FieldType::Blob}, {"MEMO", FieldType::Memo}});
  file.addRow({Cell(1), Cell(Value::bytes(std::string("\0\xFF\x01", 3))), Cell(Value::text("\xD6\xD0\xCE\xC4"))});
  file.addRow({Cell(2), Cell::null(), Cell::null()});
  ASSERT_TRUE(copy(file)) << error;
  auto rows = h.rows("TB_T_KEYS");
  ASSERT_EQ(rows.size(), 2u);
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0].asInt() < b[0].asInt(); });
  EXPECT_EQ(render(rows[0][2]), render(Value::bytes(std::string("\0\xFF\x01", 3))));
  EXPECT_EQ(render(rows[0][3]), "s:\xD6\xD0\xCE\xC4");
  EXPECT_EQ(render(rows[1][2]), "x:");  // an empty BLOB, not NULL
  EXPECT_EQ(render(rows[1][3]), "s:");
}

TEST_F(TableCopy, MissingFilesAndMissingGenerators) {
  CopyComponents c{h.dm.IBDatabase, *h.form.IBQTest, *h.form.IBQDB, h.CDS_Dat};
  EXPECT_TRUE(CopyTable(c, h.db.folder() + "/none.cds", "TB_T_KEYS", "K").copied());  // skipped
  // TB_YEAR_REPORT_INFO without TB_YR_INVEST.cds has nothing to copy either
  EXPECT_TRUE(CopyTable(c, h.db.folder() + "/TB_YEAR_REPORT_INFO.cds", "TB_YEAR_REPORT_INFO", "YEARREPORTID").copied());
  // TB_USER_PHOTO without its own file and without TB_USER_INFO.cds cannot load its source
  EXPECT_FALSE(CopyTable(c, h.db.folder() + "/TB_USER_PHOTO.cds", "TB_USER_PHOTO", "USERNUM").copied());
  h.db.execute("create table TB_NO_GEN (K integer)");
  TableFileWriter file({{"K", FieldType::Int32}});
  file.addRow({Cell(1)});
  EXPECT_FALSE(copy(file, "TB_NO_GEN", "K"));
  EXPECT_NE(error.find("GEN_NO_GEN"), std::string::npos) << error;
  EXPECT_TRUE(copy(file, "TB_NO_GEN", ""));  // without a key field no generator is needed
}

// Where the row-by-row loop leaves the generator after `rows` keys, from `start`.
std::int64_t loopEnd(std::int64_t start, const std::vector<std::int64_t>& keys) {
  std::int64_t g = start, last = -1;
  for (std::int64_t k : keys)
    while (k > last) last = ++g;
  return g;
}

// Many rows, so that they travel several to a statement, with keys ahead, behind and equal, and
// failures in the middle of such a statement: rows as row by row, the generator exact after
// success and within bounds after a failure.
TEST_F(TableCopy, ManyRowsEndAsRowByRow) {
  struct Case {
    const char* what;
    int failAt;  // -1: none
    char how;    // 'l': NOTE too long (refused before a statement runs), 'n': K not a number,
                 // 'd': K repeats the row before's (the unique index refuses it inside the statement)
  };
  const Case cases[] = {{"all rows", -1, ' '},
                        {"a value too long at row 37", 37, 'l'},
                        {"a key that is no number at row 23", 23, 'n'},
                        {"a value too long at row 0", 0, 'l'},
                        {"a duplicate key at row 41", 41, 'd'}};
  h.db.execute("create unique index TB_T_KEYS_K on TB_T_KEYS (K)");
  h.db.execute("create unique index TB_T_SEEN_K on TB_T_SEEN (K)");
  for (const char* table : {"TB_T_KEYS", "TB_T_SEEN"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(table) + ": " + c.what);
      h.db.execute("set generator " + generatorName(table) + " to 7");
      TableFileWriter file({{"K", FieldType::String, 10}, {"NOTE", FieldType::String, 20}});
      std::vector<std::int64_t> keys;
      std::int64_t previous = 0;
      for (int r = 0; r < 100; ++r) {
        // mostly ahead (some by exactly one), sometimes behind
        std::int64_t k = r % 7 == 3 ? 10 * r - 15 : r % 5 == 1 ? previous + 1 : 10 * r + (r % 3);
        const bool failing = r == c.failAt;
        if (failing && c.how == 'd') k = previous;
        previous = k;
        file.addRow({Cell(Value::text(failing && c.how == 'n' ? "x" : std::to_string(k))),
                     Cell(failing && c.how == 'l' ? "far too long a note" : "ok")});
        if (c.failAt < 0 || r < c.failAt || (failing && c.how != 'n')) keys.push_back(k);
      }
      const bool ok = copy(file, table);
      EXPECT_EQ(ok, c.failAt < 0) << error;
      if (ok) {
        EXPECT_EQ(h.generator(generatorName(table)), loopEnd(7, keys));
      } else {
        // No lower than the rows before the failure took it, no higher than the failing row's key would.
        std::vector<std::int64_t> before(keys.begin(), keys.begin() + c.failAt);
        EXPECT_GE(h.generator(generatorName(table)), loopEnd(7, before));
        EXPECT_LE(h.generator(generatorName(table)), loopEnd(7, keys));
      }
      // The failure names the row by its 1-based position and, where it could be read, its key.
      if (!ok) {
        ASSERT_TRUE(report.failure);
        EXPECT_EQ(report.failure->row, c.failAt + 1);
        if (c.how == 'n')
          EXPECT_FALSE(report.failure->key);
        else
          EXPECT_EQ(report.failure->key, std::optional<std::int64_t>(keys.back()));
        EXPECT_EQ(report.rowsInserted, c.failAt);
      } else {
        EXPECT_EQ(report.rowsRead, 100);
        EXPECT_EQ(report.rowsInserted, 100);
      }
      if (ok) {
        std::vector<std::int64_t> stored;
        for (const auto& r : h.rows(table)) stored.push_back(r[0].asInt());
        std::vector<std::int64_t> expected = keys;
        std::sort(stored.begin(), stored.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(stored, expected);
      }
      h.dm.IBTransaction.rollbackRetaining();
    }
  }
}

TEST_F(TableCopy, NextKeyValueStepsByOneAndFailsWithoutAGenerator) {
  h.db.execute("set generator GEN_T_KEYS to 41");
  EXPECT_EQ(NextKeyValue(h.dm.IBDatabase, "TB_T_KEYS"), 42);
  EXPECT_EQ(NextKeyValue(h.dm.IBDatabase, "TB_T_KEYS"), 43);
  EXPECT_THROW(NextKeyValue(h.dm.IBDatabase, "TB_NO_SUCH_TABLE"), db::DatabaseError);
}

// The oldest databases are of dialect 1, which knows no BIGINT: the generator statements must do without.
TEST(TableCopyOnDialect1, GeneratorsStepForDerivedRowsAndKeys) {
  testkit::TempDatabase db(1);
  db.execute("create table TB_CORP_PHOTO (CORP_PHOTO_ID integer, CORP_ID integer, PHOTO blob)");
  db.execute("create generator GEN_CORP_PHOTO");
  db.execute("create table TB_T_KEYS (K integer)");
  db.execute("create generator GEN_T_KEYS");
  TableFileWriter corps({{"CORP_ID", FieldType::Int32}});
  corps.addRow({Cell(7)}).addRow({Cell(8)});
  corps.save(db.folder() + "/TB_CORP_BASIC_INFO.cds");
  TableFileWriter keys({{"K", FieldType::Int32}});
  keys.addRow({Cell(5)}).addRow({Cell(3)}).addRow({Cell(9)});
  keys.save(db.folder() + "/T.cds");

  db::Database database;
  database.open(db.path(), db::dbLoginFromEnvironment());
  ASSERT_EQ(database.dialect(), 1);
  db::Statement test(database), insert(database);
  std::optional<tablefile::TableFile> file;
  CopyComponents c{database, test, insert, file};
  // Without its own file, TB_CORP_PHOTO takes two rows with fresh keys per enterprise.
  CopyReport error = CopyTable(c, db.folder() + "/TB_CORP_PHOTO.cds", "TB_CORP_PHOTO", "CORP_PHOTO_ID");
  EXPECT_TRUE(error.copied()) << error.failure->message;
  error = CopyTable(c, db.folder() + "/T.cds", "TB_T_KEYS", "K");
  EXPECT_TRUE(error.copied()) << error.failure->message;
  database.transaction().commit();
  EXPECT_EQ(db.query("select count(*), min(CORP_PHOTO_ID), max(CORP_PHOTO_ID) from TB_CORP_PHOTO"),
            (std::vector<std::vector<std::string>>{{"4", "1", "4"}}));
  EXPECT_EQ(db.query("select gen_id(GEN_CORP_PHOTO, 0), gen_id(GEN_T_KEYS, 0) from rdb$database"),
            (std::vector<std::vector<std::string>>{{"4", "9"}}));
}

}  // namespace
}  // namespace halvoris::test

namespace halvoris::test {
namespace {

// Files loaded ahead are the files asked for, whatever the order the run asks in, and a file that
// cannot be loaded fails when it is asked for, as a load on the spot would.
TEST(TableFilePrefetch, GivesEachFileAsLoadingItThenWould) {
  const std::filesystem::path made = testkit::makeTempFolder("halvoris-prefetch-");
  const std::string folder = made.string();
  struct Remove {
    std::filesystem::path p;
    ~Remove() { std::filesystem::remove_all(p); }
  } remove{made};
  auto write = [&](const std::string& name, int rows) {
    TableFileWriter file({{"K", FieldType::Int32}});
    for (int r = 0; r < rows; ++r) file.addRow({Cell(r)});
    file.save(folder + "/" + name);
    return folder + "/" + name;
  };
  const std::string a = write("A.cds", 1), c = write("C.cds", 3), d = write("D.cds", 4);
  const std::string missing = folder + "/B.cds", broken = folder + "/E.cds";
  testkit::writeBytes(broken, "");
  TableFilePrefetch files({a, missing, c, broken, d});
  EXPECT_EQ(files.take(a).rowCount(), 1u);
  EXPECT_EQ(files.take(c).rowCount(), 3u);  // the missing one passed over
  EXPECT_EQ(files.take(a).rowCount(), 1u);  // out of turn: loaded on the spot
  EXPECT_THROW(files.take(broken), tablefile::TableFileError);
  EXPECT_EQ(files.take(d).rowCount(), 4u);
  EXPECT_THROW(files.take(missing), tablefile::TableFileError);
}

// A file the run goes past (a table that reads another table's file instead of its own) is not
// held: the read ahead goes on with the file after the one asked for.
TEST(TableFilePrefetch, ReadsOnPastAFileTheRunSkips) {
  const std::filesystem::path made = testkit::makeTempFolder("halvoris-prefetch-");
  struct Remove {
    std::filesystem::path p;
    ~Remove() { std::filesystem::remove_all(p); }
  } remove{made};
  std::vector<std::string> paths;
  for (const char* name : {"A.cds", "B.cds", "C.cds", "D.cds"}) {
    TableFileWriter file({{"K", FieldType::Int32}});
    file.addRow({Cell(1)});
    paths.push_back(made.string() + "/" + name);
    file.save(paths.back());
  }
  TableFilePrefetch files(paths);
  files.take(paths[0]);
  EXPECT_EQ(files.aheadPath(), paths[1]);
  files.take(paths[0]);  // a file read again, as a derived table does: the one ahead stays
  EXPECT_EQ(files.aheadPath(), paths[1]);
  files.take(paths[2]);  // B passed by
  EXPECT_EQ(files.aheadPath(), paths[3]);
  EXPECT_EQ(files.take(paths[3]).rowCount(), 1u);
  EXPECT_EQ(files.aheadPath(), "");
}

}  // namespace
}  // namespace halvoris::test
