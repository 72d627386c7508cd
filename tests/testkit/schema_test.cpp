// The schema and demo data of each kind, built into real embedded Firebird databases with
// isql-fb and read back from the system tables.

#include "testkit/schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "common/kinds.h"
#include "common/text.h"
#include "testkit/demo_data.h"
#include "testkit/isql.h"
#include "testkit/platform.h"

namespace halvoris::testkit {
namespace {

namespace fs = std::filesystem;

// A column as the database stores it (RDB$FIELDS).
struct StoredColumn {
  // The member order matters: expectedStorage fills this struct by position, so type, subtype,
  // length, scale and precision must stay in this sequence. Members a brace list leaves out stay
  // zero.
  int type = 0, subType = 0, length = 0, scale = 0, precision = 0;
  bool notNull = false;
};

// Names are kept as the system tables hold them. Firebird folds unquoted identifiers to upper
// case, so lookups by a defined name go through asciiUpper first.
struct Catalogue {
  std::set<std::string> tables;
  std::map<std::string, std::map<std::string, StoredColumn>> columns;  // table -> column -> type
  std::set<std::string> generators;
};

// Each test gets its own temporary folder. create() turns statements into a database file there,
// query() runs one select against it, and catalogue() uses query() to load the system tables into
// maps.
class SchemaDb : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::makeTempFolder("schema_test_");
    // A private lock folder keeps the embedded engine away from servers and other runs.
    testkit::setEnv("FIREBIRD_LOCK", (dir_ / "lock").string());
  }
  void TearDown() override {
    // The error_code overload does not throw, so a file that cannot be deleted leaves the test's
    // result alone.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Returns the path of the new database. Failures are recorded as non-fatal, so the path comes
  // back even then and later queries on it fail in turn. The counter gives db1.fdb, db2.fdb and so
  // on, which lets one test build several databases, while create.sql is reused for each.
  std::string create(const std::vector<std::string>& statements) {
    const std::string db = (dir_ / ("db" + std::to_string(++count_) + ".fdb")).string();
    const IsqlRun run = runIsqlScript((dir_ / "create.sql").string(), createDatabaseScript(db, statements));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // Error text fails the test even when the exit code is 0.
    EXPECT_EQ(run.errors, "");
    return db;
  }

  // Takes one statement without its terminator, which is added here. Headings are switched off so
  // that the returned lines hold data alone and callers can compare them directly with expected
  // rows.
  std::vector<std::string> query(const std::string& db, const std::string& sql) {
    const IsqlRun run = runIsqlScript((dir_ / "query.sql").string(), "SET HEADING OFF;\n" + sql + ";\n", db);
    EXPECT_EQ(run.exitCode, 0) << sql << "\n" << run.errors;
    return run.lines();
  }

  Catalogue catalogue(const std::string& db) {
    Catalogue c;
    for (const auto& t : query(db, "select trim(rdb$relation_name) from rdb$relations where rdb$system_flag = 0"))
      c.tables.insert(t);
    for (const auto& g : query(db, "select trim(rdb$generator_name) from rdb$generators where rdb$system_flag = 0"))
      c.generators.insert(g);
    // A column's name and null flag are in rdb$relation_fields, its type in rdb$fields;
    // rdb$field_source links the two. The select order must match the extraction below. The
    // coalesce calls matter because a null would print as text and break the integer parsing.
    const auto rows = query(db,
                            "select trim(r.rdb$relation_name), trim(r.rdb$field_name), f.rdb$field_type, "
                            "coalesce(f.rdb$field_sub_type, 0), f.rdb$field_length, f.rdb$field_scale, "
                            "coalesce(f.rdb$field_precision, 0), coalesce(r.rdb$null_flag, 0) "
                            "from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                            "where coalesce(r.rdb$system_flag, 0) = 0");
    for (const auto& line : rows) {
      // Splitting on whitespace works because the names are trimmed and hold no blanks themselves.
      std::istringstream in(line);
      std::string table, column;
      StoredColumn s;
      int notNull = 0;
      in >> table >> column >> s.type >> s.subType >> s.length >> s.scale >> s.precision >> notNull;
      // Reaching the end of the line after the last number sets only eofbit, so fail() means a
      // field was missing or not a number.
      EXPECT_FALSE(in.fail()) << line;
      s.notNull = notNull != 0;
      c.columns[table][column] = s;
    }
    return c;
  }

  fs::path dir_;
  int count_ = 0;
};

// The RDB$FIELDS description a column definition must produce.
StoredColumn expectedStorage(const ColumnDef& c) {
  // The switch has no default, so a compiler that checks enum switches can point out a newly added
  // column type.
  switch (c.type) {
    case ColumnType::SmallInt:
      return {7, 0, 2};
    case ColumnType::Integer:
      return {8, 0, 4};
    case ColumnType::BigInt:
      return {16, 0, 8};
    case ColumnType::Numeric:
      // NUMERIC is a scaled integer, and the catalogue keeps the scale negative: length 15 and
      // scale 2 give {16, 1, 8, -2, 15}. Type 16 with 8 bytes holds for precisions 10 to 18;
      // Firebird stores smaller ones in narrower integers.
      return {16, 1, 8, -c.scale, c.length};
    case ColumnType::Double:
      return {27, 0, 8};
    case ColumnType::Date:
      return {12, 0, 4};
    case ColumnType::Time:
      return {13, 0, 4};
    case ColumnType::Timestamp:
      return {35, 0, 8};
    case ColumnType::Char:
      // RDB$FIELD_LENGTH counts bytes, so it equals the declared length only in a character set of
      // one byte per character, such as NONE.
      return {14, 0, c.length};
    case ColumnType::VarChar:
      return {37, 0, c.length};
    case ColumnType::TextBlob:
      // Subtype 1 marks text and 0 binary. The length is that of the blob's identifier in the row,
      // not of its content.
      return {261, 1, 8};
    case ColumnType::BinaryBlob:
      return {261, 0, 8};
  }
  // Reached only for a value outside the enumerators; type 0 then matches no stored column.
  return {};
}

struct KindGeneration {
  int kind;
  int generation;
};
// GoogleTest needs unique names made of letters, digits and underscores; {1, 2} becomes Kind1Gen2.
std::string kindName(const ::testing::TestParamInfo<KindGeneration>& info) {
  return "Kind" + std::to_string(info.param.kind) + "Gen" + std::to_string(info.param.generation);
}
// Every KindSchema test runs once for each pair. Kind 1 is listed in both generations, the other
// kinds in generation 2 only.
const KindGeneration kKindGenerations[] = {{1, 2}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}};

class KindSchema : public SchemaDb, public ::testing::WithParamInterface<KindGeneration> {
 protected:
  // The lookup result is dereferenced unchecked, so kKindGenerations may hold only numbers that
  // fromNumber knows.
  Kind kind() const { return *Kind::fromNumber(GetParam().kind); }
  int generation() const { return GetParam().generation; }
};

TEST_P(KindSchema, EveryCatalogueEntryHasItsTableKeyAndGenerator) {
  const auto statements = schemaStatements(kind(), generation());
  const Catalogue c = catalogue(create(statements));

  std::set<std::string> expectedGenerators;
  // Catalogue entries are numbered from 1, so the upper bound is inclusive.
  for (int entry = 1; entry <= tableCount(kind()); ++entry) {
    SCOPED_TRACE("entry " + std::to_string(entry));
    const std::string table = asciiUpper(tableName(kind(), entry));
    ASSERT_TRUE(c.tables.count(table)) << table;
    const std::string key = asciiUpper(keyField(kind(), entry));
    // An entry without a key field needs its table only; no generator is expected for it.
    if (key.empty()) continue;
    ASSERT_TRUE(c.columns.at(table).count(key)) << table << "." << key;
    const StoredColumn k = c.columns.at(table).at(key);
    EXPECT_TRUE(k.type == 8 || k.type == 16) << table << "." << key << " type " << k.type;
    EXPECT_TRUE(k.notNull) << table << "." << key;
    // The generator name is compared as returned, with no asciiUpper, so generatorName must
    // already give the stored spelling.
    EXPECT_TRUE(c.generators.count(generatorName(tableName(kind(), entry)))) << generatorName(table);
    expectedGenerators.insert(generatorName(tableName(kind(), entry)));
  }
  // Comparing whole sets also catches a generator that belongs to no keyed entry.
  EXPECT_EQ(c.generators, expectedGenerators);
  EXPECT_EQ(c.tables.size(), static_cast<std::size_t>(tableCount(kind())) + 1);  // and the system-information table
}

TEST_P(KindSchema, ProbeFindsTheSystemInformationRow) {
  const std::string code = demoCorpCode(kind());
  auto statements = schemaStatements(kind(), generation());
  const auto info = systemInfoStatements(kind(), code, "2");
  // The row's statements go after the schema, since the table must exist before the insert.
  statements.insert(statements.end(), info.begin(), info.end());
  const std::string db = create(statements);

  const SysInfoProbe probe = sysInfoProbe(kind());
  // The probe's own text, and its columns by the names the connection check reads.
  EXPECT_EQ(query(db, std::string(probe.statement)).size(), 1u);
  std::string columns = std::string(probe.codeColumn);
  if (!probe.versionColumn.empty()) columns += ", " + std::string(probe.versionColumn);
  const std::string table = kind() == Kind::Dev ? "tb_sys_info" : "TBSYSINFO";
  const auto rows = query(db, "select " + columns + " from " + table);
  ASSERT_EQ(rows.size(), 1u);
  // isql separates columns with a blank. The demo code fills its CHAR(20), so exactly one blank
  // stands before the version. For the other kinds the probe must name no version column, or the
  // row would hold more than the code.
  EXPECT_EQ(rows[0], kind() == Kind::Dev ? code + " 2" : code);

  const Catalogue c = catalogue(db);
  if (kind() == Kind::Dev) {
    const StoredColumn codeColumn = c.columns.at("TB_SYS_INFO").at("FULL_CORPCODE");
    EXPECT_EQ(codeColumn.type, 14);  // CHAR: a stored code keeps its trailing blanks
    EXPECT_EQ(codeColumn.length, 20);
    EXPECT_EQ(c.columns.at("TB_SYS_INFO").at("DB_VERSION").type, 37);
  } else {
    EXPECT_TRUE(c.columns.at("TBSYSINFO").count("FULLCORPCODE"));
  }
}

TEST_P(KindSchema, DatabaseColumnsAreTheDefinedOnes) {
  const auto defs = tableDefs(kind(), generation());
  const Catalogue c = catalogue(create(schemaStatements(kind(), generation())));
  for (const TableDef& t : defs) {
    const auto& stored = c.columns.at(asciiUpper(t.name));
    // Equal counts, together with the lookup of each defined column below, rule out both missing
    // and extra columns.
    EXPECT_EQ(stored.size(), t.columns.size()) << t.name;
    for (const ColumnDef& col : t.columns) {
      SCOPED_TRACE(t.name + "." + col.name);
      ASSERT_TRUE(stored.count(asciiUpper(col.name)));
      const StoredColumn s = stored.at(asciiUpper(col.name)), e = expectedStorage(col);
      EXPECT_EQ(s.type, e.type);
      EXPECT_EQ(s.subType, e.subType);
      EXPECT_EQ(s.length, e.length);
      EXPECT_EQ(s.scale, e.scale);
      if (col.type == ColumnType::Numeric) {
        EXPECT_EQ(s.precision, e.precision);
      }
      // The key column must be NOT NULL, and every other column must accept nulls.
      EXPECT_EQ(s.notNull, col.isKey);
    }
  }
}

TEST_P(KindSchema, DemoDatabaseHoldsEveryDemoRow) {
  const auto defs = tableDefs(kind(), generation());
  const auto data = demoData(kind(), generation());
  const std::string db = create(demoDatabaseStatements(kind(), generation()));

  // The demo data runs parallel to the definitions: data[i] holds the rows of defs[i].
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const TableDef& t = defs[i];
    EXPECT_EQ(query(db, "select count(*) from " + t.name), std::vector<std::string>{std::to_string(data[i].size())})
        << t.name;
    if (t.generator.empty() || data[i].empty()) continue;
    // The generator stands at the highest key, as in a database that made those rows.
    std::int64_t highest = 0;
    for (const Row& row : data[i]) highest = std::max(highest, row[t.columnIndex(t.keyField)].asInt());
    // A step of 0 reads the generator without advancing it, and rdb$database has exactly one row,
    // so one line comes back. With keys 1, 2 and 3 it must read 3.
    EXPECT_EQ(query(db, "select gen_id(" + t.generator + ", 0) from rdb$database"),
              std::vector<std::string>{std::to_string(highest)})
        << t.generator;
  }

  // GBK text arrives byte for byte: isql prints a character-set-NONE column unconverted.
  const TableDef& corp = defs[0];
  const int name = corp.columnIndex(kind() == Kind::Dev ? "CORP_NAME" : "CORPNAME");
  ASSERT_GE(name, 0);
  const std::string expected = data[0][0][name].asBytes();
  EXPECT_NE(cp936ToUtf8(expected), expected);  // really double-byte text
  // The expected list has one element, so the first table must also hold exactly one demo row.
  EXPECT_EQ(query(db, "select " + corp.columns[name].name + " from " + corp.name), std::vector<std::string>{expected});

  // The code column of kind 1 is CHAR(20); the demo code fills it, so nothing pads it.
  const SysInfoProbe probe = sysInfoProbe(kind());
  const std::string table = kind() == Kind::Dev ? "tb_sys_info" : "TBSYSINFO";
  // The brackets make any padding or trimming of the code visible.
  EXPECT_EQ(query(db, "select '[' || " + std::string(probe.codeColumn) + " || ']' from " + table),
            std::vector<std::string>{"[" + demoCorpCode(kind()) + "]"});
  if (kind() == Kind::Dev) {
    EXPECT_EQ(query(db, "select coalesce(DB_Version, '<null>') from tb_sys_info"),
              std::vector<std::string>{generation() >= 2 ? "2" : "<null>"});
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindSchema, ::testing::ValuesIn(kKindGenerations), kindName);

// Columns that the connection check and the import name, with the type they rely on.
struct Required {
  int kind;
  int generation;
  const char* table;
  const char* column;
  std::set<int> types;  // RDB$FIELD_TYPE codes that serve; empty: the column must be absent
};
// A key must be 32 or 64 bits wide, while kInt also admits SMALLINT. Text may be CHAR or VARCHAR.
const std::set<int> kInt{7, 8, 16}, kKey{8, 16}, kText{14, 37}, kBlob{261}, kDate{12}, kAbsent{};
const Required kRequired[] = {
    {1, 2, "TB_CORP_BASIC_INFO", "FULL_CORPCODE", kText},
    {1, 2, "TB_CORP_BASIC_INFO", "CORP_ID", kKey},
    {1, 2, "TB_CORP_PHOTO", "CORP_PHOTO_ID", kKey},
    {1, 2, "TB_CORP_PHOTO", "CORP_ID", kInt},
    {1, 2, "TB_CORP_PHOTO", "PHOTO", kBlob},
    {1, 2, "TB_USER_PHOTO", "USERNUM", kKey},
    {1, 2, "TB_USER_PHOTO", "PHOTO", kBlob},
    {1, 2, "TB_USER_INFO", "USERNUM", kKey},
    {1, 2, "TB_YR_INVEST", "YEARNUM", kInt},
    {1, 2, "TB_YR_INVEST", "MONTHNUM", kInt},
    {1, 2, "TB_YR_INVEST", "CORP_ID", kInt},
    {1, 2, "TB_YEAR_REPORT_INFO", "YEARREPORTID", kKey},
    {1, 2, "TB_YEAR_REPORT_INFO", "YEARNUM", kInt},
    {1, 2, "TB_YEAR_REPORT_INFO", "MONTHNUM", kInt},
    {1, 2, "TB_YEAR_REPORT_INFO", "CORP_ID", kInt},
    {1, 2, "TB_YEAR_REPORT_INFO", "SEND_DATE", kDate},
    {1, 2, "TB_PROJECT", "REGION_CODE", kText},
    {1, 1, "TB_PROJECT", "REGION_CODE", kAbsent},
    {1, 1, "TB_PROJECT", "PROJECTNUM", kKey},
    {2, 2, "TBWYCORPBASICINFO", "FULLCORPCODE", kText},
    {3, 2, "TBPGCORPINFO", "FULLCORPCODE", kText},
    {3, 2, "TBPGPROJECTS", "ISUP", {7, 8}},
    {4, 2, "TBCORPINFO", "FULLCORPCODE", kText},
    {5, 2, "TBCORPBASICINFO", "FULLCORPCODE", kText},
};

TEST_F(SchemaDb, ColumnsTheImportNamesAreThere) {
  // Building a database is the slow step, so each kind and generation pair is built once and its
  // catalogue shared by all rows naming it.
  std::map<std::pair<int, int>, Catalogue> byKind;
  for (const Required& r : kRequired) {
    SCOPED_TRACE(std::string(r.table) + "." + r.column + " kind " + std::to_string(r.kind) + " generation " +
                 std::to_string(r.generation));
    auto at = byKind.find({r.kind, r.generation});
    if (at == byKind.end())
      at = byKind
               .emplace(std::pair{r.kind, r.generation},
                        catalogue(create(schemaStatements(*Kind::fromNumber(r.kind), r.generation))))
               .first;
    const auto& columns = at->second.columns.at(r.table);
    const auto column = columns.find(r.column);
    if (r.types.empty()) {
      EXPECT_EQ(column, columns.end());
    } else {
      // This must be fatal, because the next line dereferences the iterator.
      ASSERT_NE(column, columns.end());
      EXPECT_TRUE(r.types.count(column->second.type)) << "type " << column->second.type;
    }
  }
}

// Enterprise codes are test inputs: whatever they hold is stored as given, never read as SQL.
TEST_F(SchemaDb, SystemInformationRowStoresCodesVerbatim) {
  struct Case {
    const char* label;
    std::string code;
  };
  // An unescaped quote in the first code would end the literal and let the DELETE empty the table,
  // so the query below would not return the one expected row.
  const Case cases[] = {
      {"quote and terminator", "W'); DELETE FROM TBSYSINFO;--"},
      {"doubled quotes", "W''2''"},
      {"GBK", utf8ToCp936("物业W公司")},
      {"control byte", "W\t3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto statements = schemaStatements(Kind::Prop);
    const auto info = systemInfoStatements(Kind::Prop, c.code);
    statements.insert(statements.end(), info.begin(), info.end());
    const std::string db = create(statements);
    // octet_length counts stored bytes, which exposes changes that the printed text could hide:
    // the tab case must read 3, and the GBK case 9, from four double-byte characters and one
    // letter.
    EXPECT_EQ(query(db, "select '[' || FULLCORPCODE || '] ' || octet_length(FULLCORPCODE) from TBSYSINFO"),
              std::vector<std::string>{"[" + c.code + "] " + std::to_string(c.code.size())});
  }

  // Kind 1: a missing version is NULL; blanks stay blanks.
  using Version = std::optional<std::string_view>;
  for (const Version version : {Version(), Version("  ")}) {
    auto statements = schemaStatements(Kind::Dev);
    const auto info = systemInfoStatements(Kind::Dev, "k0001", version);
    statements.insert(statements.end(), info.begin(), info.end());
    const std::string db = create(statements);
    // Concatenating a NULL yields NULL, so a missing version falls through to the word NULL while
    // two blanks show as [  ]. The code shows 15 trailing blanks, because CHAR(20) pads the five
    // characters of k0001.
    EXPECT_EQ(query(db,
                    "select '[' || FULL_CORPCODE || '] ' || coalesce('[' || DB_Version || ']', 'NULL') "
                    "from tb_sys_info"),
              std::vector<std::string>{"[k0001               ] " +
                                       (version ? "[" + std::string(*version) + "]" : std::string("NULL"))});
  }
}

// Each kind of value reaches its column type unchanged.
TEST_F(SchemaDb, LiteralsStoreTheirValues) {
  // The column as plain fields: an array of ColumnDef, whose name is a std::string, trips a false
  // "may be used uninitialized" of GCC 12 for 32-bit Windows.
  struct Column {
    const char* name;
    ColumnType type;
    int length = 0, scale = 0;
  };
  struct Case {
    Column column;
    Value value;
    std::string shown;  // as isql prints the column
  };
  // Blob cases expect a byte count: a, CR, LF, b, quote and c make 6. The binary value gets an
  // explicit length of 4 because it starts with a NUL, which would otherwise end the string at
  // once.
  const Case cases[] = {
      {{"C_SMALL", ColumnType::SmallInt}, Value(-32768), "-32768"},
      {{"C_BIG", ColumnType::BigInt}, Value(std::int64_t{-9223372036854775807}), "-9223372036854775807"},
      {{"C_MONEY", ColumnType::Numeric, 15, 2}, Value(Decimal{"-1234.56"}), "-1234.56"},
      {{"C_MEASURE", ColumnType::Numeric, 18, 4}, Value(Decimal{"0.0001"}), "0.0001"},
      {{"C_DOUBLE", ColumnType::Double}, Value(0.1), "0.1000000000000000"},
      {{"C_DATE", ColumnType::Date}, Value(Date::fromYmd(1899, 12, 30)), "1899-12-30"},
      {{"C_TIME", ColumnType::Time}, Value(Time::fromHms(23, 59, 58, 999)), "23:59:58.9990"},
      {{"C_STAMP", ColumnType::Timestamp},
       Value(DateTime{Date::fromYmd(2024, 2, 29), Time::fromHms(0, 0, 0, 1)}),
       "2024-02-29 00:00:00.0010"},
      {{"C_CHAR", ColumnType::Char, 6}, Value::text("ab"), "[ab    ]"},
      {{"C_EMPTY", ColumnType::VarChar, 6}, Value::text(""), "[]"},
      {{"C_NULL", ColumnType::VarChar, 6}, Value(), "<null>"},
      {{"C_MEMO", ColumnType::TextBlob}, Value::text("a\r\nb'c"), "6"},
      {{"C_BIN", ColumnType::BinaryBlob}, Value::bytes(std::string("\0\xff'x", 4)), "4"},
      {{"C_NOBIN", ColumnType::BinaryBlob}, Value::bytes(""), "0"},
  };
  TableDef t;
  t.name = "T_LITERALS";
  std::vector<Value> row;
  // All cases share one table and one row, so columns and values must be appended in the same
  // order.
  for (const Case& c : cases) {
    t.columns.push_back({c.column.name, c.column.type, c.column.length, c.column.scale});
    row.push_back(c.value);
  }
  auto statements = std::vector<std::string>{createTableSql(t)};
  const auto insert = insertStatements(t, {row});
  statements.insert(statements.end(), insert.begin(), insert.end());
  const std::string db = create(statements);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column.name);
    std::string expr = c.column.name;
    // Brackets show CHAR padding and tell an empty string from nothing. The null case is selected
    // bare, so isql prints its own <null>.
    if (c.column.type == ColumnType::Char || (c.column.type == ColumnType::VarChar && !c.value.isNull()))
      expr = "'[' || " + expr + " || ']'";
    if (c.column.type == ColumnType::TextBlob || c.column.type == ColumnType::BinaryBlob)
      expr = "octet_length(" + expr + ")";
    EXPECT_EQ(query(db, "select " + expr + " from T_LITERALS"), std::vector<std::string>{c.shown});
  }
}

TEST(DemoData, CorpCodeHoldsOnlyItsKindsLetter) {
  for (Kind kind : allKinds()) {
    const std::string code = demoCorpCode(kind);
    // Twenty characters exactly fill the CHAR(20) code column of kind 1; the unpadded comparisons
    // in the KindSchema tests depend on it.
    EXPECT_EQ(code.size(), 20u) << code;
    for (Kind other : allKinds())
      EXPECT_EQ(code.find(KindLetters(other)) != std::string::npos, other == kind) << code << " " << KindLetters(other);
  }
}

}  // namespace
}  // namespace halvoris::testkit
