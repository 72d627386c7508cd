/*
 * Prepares and runs SQL through Statement against a temporary Firebird database, and checks what
 * comes back as rows, texts, parameters and errors. The fixture creates a table of two rows and
 * opens one connection; a test then prepares, fills parameters, runs and reads, in that order.
 * Running with execute stands on the first row, while open stands before it and leaves the first
 * fetch to the caller. The parameterized cases check how engine failures show in the fields of
 * DatabaseError, and the last tests do without the fixture to cover failed opens and the SQL
 * dialect.
 */
#include "data/client/statement.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/formats.h"
#include "common/native_path.h"
#include "data/client/database.h"
#include "data/client/database_error.h"
#include "data/client/login.h"
#include "data/client/transaction.h"
#include "testkit/firebird_fixture.h"

namespace halvoris::db {
namespace {

class StatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApplyLocaleFormats();
    tdb.run(
        "create table T (ID integer not null, NAME varchar(20), CODE char(6), D date);"
        "insert into T values (1, 'one', 'k0001', '2024-02-29');"
        "insert into T values (2, 'two', null, null);");
    db.open(tdb.path(), "SYSDBA", "x");
  }
  testkit::TempDatabase tdb;
  Database db;
};

TEST_F(StatementTest, ColumnListWithoutARow) {
  Statement q(db);
  q.prepare("select * from T where 1=0");
  ASSERT_EQ(q.columnCount(), 4);
  EXPECT_EQ(q.columnName(0), "ID");
  EXPECT_EQ(q.columnName(1), "NAME");
  EXPECT_EQ(q.columnName(2), "CODE");
  EXPECT_EQ(q.columnName(3), "D");
  EXPECT_EQ(q.column(1).sqlType, SQL_VARYING);
  EXPECT_EQ(q.column(1).length, 20);
  EXPECT_FALSE(q.column(0).nullable);
  // With no row to stand on, a known column still reads as empty text, while an unknown name
  // throws, so a misspelt column is not mistaken for an empty one.
  q.execute();
  EXPECT_FALSE(q.hasRow());
  EXPECT_EQ(q.text("NAME"), "");
  EXPECT_THROW(q.text("NOPE"), DatabaseError);
}

TEST_F(StatementTest, ReadsColumnsByNameAsText) {
  Statement q(db);
  q.prepare("select * from T order by ID");
  q.execute();  // stands on the first row
  ASSERT_TRUE(q.hasRow());
  EXPECT_EQ(q.text("id"), "1");
  // CODE is char(6), so the five characters of k0001 come back padded with one blank; text does
  // not trim.
  EXPECT_EQ(q.text("Code"), "k0001 ");
  EXPECT_EQ(q.text("D"), "2024-02-29");
  EXPECT_TRUE(q.fetch());
  // Row 2 holds NULL here. As text it cannot be told from an empty string, so isNull on the value
  // is the check that tells them apart.
  EXPECT_EQ(q.text("CODE"), "");
  EXPECT_TRUE(q.value("CODE").isNull());
  EXPECT_FALSE(q.fetch());
  EXPECT_FALSE(q.hasRow());
  EXPECT_EQ(q.text("NAME"), "");
  try {
    q.text("DB_Version");
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("DB_Version"), std::string::npos);
  }
}

TEST_F(StatementTest, OpenThenFetchWalksEveryRow) {
  Statement q(db);
  q.prepare("select ID from T order by ID");
  q.open();
  EXPECT_FALSE(q.hasRow());
  std::vector<std::int64_t> ids;
  while (q.fetch()) ids.push_back(q.value(0).asInt());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));
  EXPECT_FALSE(q.fetch());  // past the end stays at the end
  EXPECT_FALSE(q.hasRow());
  q.open();  // again, from the start
  ASSERT_TRUE(q.fetch());
  EXPECT_EQ(q.value(0).asInt(), 1);
}

TEST_F(StatementTest, OpeningStartsTheTransaction) {
  EXPECT_FALSE(db.transaction().active());
  Statement q(db);
  q.prepare("select count(*) from T");
  q.execute();
  EXPECT_TRUE(db.transaction().active());
  EXPECT_EQ(q.value(0).asInt(), 2);
}

TEST_F(StatementTest, SameNameTwiceTakesOneValue) {
  Statement q(db);
  q.prepare("select count(*) from T where ID = :Id or NAME = :NM or ID + 1 = :id");
  // Three places but two parameters: Id and id are one name, matched without regard to case and
  // listed in the spelling met first.
  ASSERT_EQ(q.paramCount(), 2);
  EXPECT_EQ(q.paramName(0), "Id");
  EXPECT_EQ(q.paramIndex("ID"), 0);
  EXPECT_EQ(q.paramIndex("nm"), 1);
  EXPECT_EQ(q.paramIndex("nope"), -1);
  EXPECT_EQ(q.paramInfo(0).sqlType, SQL_LONG);
  q.setParam("ID", Value(2));  // ID = 2 or ID + 1 = 2: both rows
  // NAME = NULL is never true, so this condition adds no row and the count of 2 comes from the two
  // ID places alone. Were only the first of them filled, row 1 (1 + 1 = 2) would be missed.
  q.setParam("NM", Value());
  q.execute();
  EXPECT_EQ(q.value(0).asInt(), 2);
  EXPECT_THROW(q.setParam("NOPE", Value(1)), DatabaseError);
}

TEST_F(StatementTest, ReExecutesWithNewValues) {
  Statement ins(db);
  ins.prepare("insert into T (ID, NAME) values (:ID, :NAME)");
  for (int i = 10; i < 20; ++i) {
    ins.setParam("ID", Value(i));
    ins.setParam("NAME", Value::text("n" + std::to_string(i)));
    ins.execute();
    EXPECT_EQ(ins.affectedRows(), 1);
  }
  Statement q(db);
  // The filter leaves out the fixture's rows 1 and 2. The names n10 to n19 have equal length, so
  // their text order is also their numeric order, and min and max are the first and last inserted.
  q.prepare("select count(*), min(NAME), max(NAME) from T where ID >= 10");
  q.execute();
  EXPECT_EQ(q.value(0).asInt(), 10);
  EXPECT_EQ(q.text(1), "n10");
  EXPECT_EQ(q.text(2), "n19");
}

TEST_F(StatementTest, UnfilledParametersAreNull) {
  Statement ins(db);
  ins.prepare("insert into T (ID, NAME) values (:ID, :NAME)");
  ins.setParam("ID", Value(30));
  ins.setParam("NAME", Value::text("x"));
  ins.execute();
  // Row 30 stored x, so a value left behind in the parameter would show up in row 31.
  ins.clearParams();
  ins.setParam("ID", Value(31));
  ins.execute();
  Statement q(db);
  q.prepare("select NAME from T where ID = 31");
  q.execute();
  EXPECT_TRUE(q.value(0).isNull());
}

// A new generator stands at 0, so two steps of 1 give 1 and 2, and the step of 100 then gives 102.
// Each execute of the same prepared select takes the step again.
TEST_F(StatementTest, GeneratorStep) {
  tdb.execute("create generator GEN_T");
  Statement g(db);
  g.prepare("Select GEN_ID(GEN_T,1) from RDB$Generators where RDB$Generator_Name='GEN_T'");
  g.execute();
  EXPECT_EQ(g.value(0), Value(1));
  g.execute();
  EXPECT_EQ(g.value(0), Value(2));
  Statement jump(db);
  jump.prepare("Select GEN_ID(GEN_T, cast(:N as bigint)) from RDB$Generators where RDB$Generator_Name='GEN_T'");
  jump.setParam("N", Value(100));
  jump.execute();
  EXPECT_EQ(jump.value(0), Value(102));
}

struct ErrorCase {
  const char* label;
  const char* sql;
  long sqlCode;
  long engineCode;
  const char* sqlState;
  const char* fragment;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }

class StatementErrors : public StatementTest, public ::testing::WithParamInterface<ErrorCase> {};

// Both calls stand in the try because the engine refuses some statements at prepare and others
// only when they run: the NULL for ID fails on execute, and the cast fails when execute fetches
// the first row.
TEST_P(StatementErrors, MapTheEngineError) {
  const ErrorCase& c = GetParam();
  Statement q(db);
  try {
    q.prepare(c.sql);
    q.execute();
    FAIL() << c.sql;
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.sqlCode(), c.sqlCode) << e.what();
    EXPECT_EQ(e.engineCode(), c.engineCode) << e.what();
    EXPECT_EQ(e.sqlState(), c.sqlState) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
  }
}

// One code alone does not identify an error. The missing table, missing column and syntax cases
// share engine code 335544569 and differ in SQL code; syntax and the missing generator share -104
// and 42000 and differ in engine code.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementErrors,
    ::testing::Values(ErrorCase{"missing_table", "select * from NO_SUCH_TABLE", -204, 335544569, "42S02",
                                "Dynamic SQL Error | SQL error code = -204 | Table unknown | NO_SUCH_TABLE"},
                      ErrorCase{"missing_column", "select NO_SUCH_COL from T", -206, 335544569, "42S22", "NO_SUCH_COL"},
                      ErrorCase{"syntax", "selec 1 from T", -104, 335544569, "42000", "Token unknown"},
                      ErrorCase{"missing_generator", "select gen_id(GEN_MISSING, 1) from rdb$database", -104, 335544343,
                                "42000", "GEN_MISSING"},
                      ErrorCase{"not_null", "insert into T (ID) values (null)", -625, 335544347, "23000",
                                "\"T\".\"ID\""},
                      ErrorCase{"cast_at_fetch", "select cast('abc' as integer) from T", -413, 335544334, "22018",
                                "conversion error from string \"abc\""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DatabaseOpen, MissingFile) {
  testkit::usePrivateFirebirdLock();
  Database db;
  const std::string missing =
      nativeFromPath(std::filesystem::temp_directory_path() / "halvoris-nonexistent" / "folder" / "none.fdb");
  try {
    db.open(missing, "SYSDBA", "x");
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.sqlCode(), -902);
    EXPECT_EQ(e.engineCode(), 335544344);
    EXPECT_EQ(e.sqlState(), "08001");
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  EXPECT_FALSE(db.connected());
}

TEST(DatabaseOpen, EmptyPathFails) {
  testkit::usePrivateFirebirdLock();
  Database db;
  EXPECT_THROW(db.open("", "SYSDBA", "x"), DatabaseError);
  EXPECT_FALSE(db.connected());
}

TEST(DatabaseOpen, NotADatabase) {
  testkit::TempDatabase tdb;
  const std::string junk = tdb.folder() + "/junk.fdb";
  FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("this is not a database file, only some text that is long enough", f);
  std::fclose(f);
  Database db;
  EXPECT_THROW(db.open(junk, "SYSDBA", "x"), DatabaseError);
  EXPECT_FALSE(db.connected());
}

TEST(DatabaseOpen, DialectOfTheDatabase) {
  testkit::TempDatabase tdb;
  Database db;
  db.open(tdb.path(), dbLoginFromEnvironment());
  EXPECT_TRUE(db.connected());
  EXPECT_EQ(db.databaseDialect(), 3);
  EXPECT_EQ(db.dialect(), 3);
}

// An old database of dialect 1: the connection takes its dialect, where DATE is a timestamp.
TEST(DatabaseOpen, DialectOneDatabaseKeepsItsDialect) {
  testkit::TempDatabase tdb(1);
  Database db;
  db.open(tdb.path(), "SYSDBA", "x");
  EXPECT_EQ(db.databaseDialect(), 1);
  EXPECT_EQ(db.dialect(), 1);
  Statement ddl(db);
  ddl.prepare("create table T (ID integer, D date, NAME varchar(10))");
  ddl.execute();
  // In Firebird a new table can be used once its DDL is committed; without this the insert below
  // could not be prepared against T. The retaining form keeps the transaction going.
  db.transaction().commitRetaining();
  Statement ins(db);
  ins.prepare("insert into T values (:ID, :D, :NAME)");
  ins.setParam("ID", Value(1));
  ins.setParam("D", Value(DateTime{Date::fromYmd(2005, 3, 12), Time::fromHms(10, 30, 0)}));
  ins.setParam("NAME", Value::text("\"quoted\""));  // dialect 1: double quotes delimit strings, not names
  ins.execute();
  Statement q(db);
  // The SQL text is """quoted""": the outer pair delimits the string and each doubled quote inside
  // stands for one, so it matches the stored value with its quotes.
  q.prepare("select D, NAME from T where NAME = \"\"\"quoted\"\"\"");
  q.execute();
  ASSERT_TRUE(q.hasRow());
  EXPECT_EQ(q.column(0).sqlType, SQL_TIMESTAMP);
  EXPECT_EQ(q.value("D"), Value(DateTime{Date::fromYmd(2005, 3, 12), Time::fromHms(10, 30, 0)}));
}

}  // namespace
}  // namespace halvoris::db
