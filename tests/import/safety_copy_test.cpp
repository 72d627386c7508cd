// The safety copy of the rows an import replaces, and the restore that puts it back, on real
// embedded databases of every kind.
#include "import/safety_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/folders.h"
#include "common/native_path.h"
#include "common/text.h"
#include "data/client/database.h"
#include "data/client/transaction.h"
#include "harness.h"
#include "import/import_preview.h"
#include "import/report/unpack.h"
#include "import/restore_run.h"
#include "import/run_log.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"

namespace halvoris::test {
namespace {

namespace fs = std::filesystem;

// One database to build and test: the enterprise kind by number, and the generation of its schema.
// kVariants gives only kind 1 in both generations; the others run with 2.
struct Variant {
  int kind;
  int generation;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Variant. Without it a failure would show the parameter as raw bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << "kind " << v.kind << " generation " << v.generation; }
// Becomes the last part of the test's name, so it may hold only letters, digits and underscores
// and has to differ for each variant: Variant{1, 2} gives "Kind1Gen2".
std::string variantName(const ::testing::TestParamInfo<Variant>& info) {
  return "Kind" + std::to_string(info.param.kind) + "Gen" + std::to_string(info.param.generation);
}
// A variant added here runs through both SafetyCopyOf tests, so the six below make twelve cases.
const auto kVariants =
    ::testing::Values(Variant{1, 2}, Variant{1, 1}, Variant{2, 2}, Variant{3, 2}, Variant{4, 2}, Variant{5, 2});

// Columns of every type the copy writes, added to entry 2's table: one row gets the edge values
// below, the others keep NULL in them.
const std::vector<std::pair<std::string, std::string>> kExtraColumns = {
    {"X_SMALL", "SMALLINT"},
    {"X_INT", "INTEGER"},
    {"X_BIG", "BIGINT"},
    {"X_NUM", "NUMERIC(18,2)"},
    {"X_NUM4", "NUMERIC(4,1)"},
    {"X_NUM9", "NUMERIC(9,3)"},
    {"X_DBL", "DOUBLE PRECISION"},
    {"X_FLT", "FLOAT"},
    {"X_DATE", "DATE"},
    {"X_TIME", "TIME"},
    {"X_TS", "TIMESTAMP"},
    {"X_CHAR", "CHAR(10)"},
    {"X_VC", "VARCHAR(300)"},
    {"X_EMPTY", "VARCHAR(5)"},
    {"X_TEXT", "BLOB SUB_TYPE 1"},
    {"X_BIN", "BLOB SUB_TYPE 0"},
    {"X_NOBIN", "BLOB SUB_TYPE 0"},
    {"X_BOOL", "BOOLEAN"},
};

// The values run parallel to kExtraColumns: value i goes into column i, so a column added there
// needs its value at the same place here. The tests call this again to get the expected values, so
// it has to return the same ones each time.
std::vector<Value> edgeValues() {
  Decimal big, small, nine;
  // Each decimal uses every digit its column declares: 16 before the point and 2 after it for
  // NUMERIC(18,2), 3 and 1 for NUMERIC(4,1), 6 and 3 for NUMERIC(9,3).
  Decimal::parse("-9999999999999999.99", big);
  Decimal::parse("-999.9", small);
  Decimal::parse("123456.789", nine);
  std::string longBlob;
  // 7 and 256 share no factor, so every run of 256 bytes holds each byte value once, zero
  // included. The 200000 bytes are 781 such runs and 64 bytes more.
  for (int i = 0; i < 200000; ++i) longBlob += static_cast<char>(i * 7 % 256);
  // Each of the seven characters takes two bytes in CP936. The first 10 bytes, used for X_CHAR,
  // are therefore five whole characters that fill CHAR(10) exactly; an odd cut would split one.
  const std::string chinese = utf8ToCp936("中文：企业名称");
  // Each round adds five characters of two bytes, so the loop ends after 29 rounds at 290 bytes,
  // within the 300 of X_VC.
  std::string longText;
  while (longText.size() < 290) longText += utf8ToCp936("房地产开发");
  // Same order as kExtraColumns. The BIGINT is one above the type's minimum, because the minimum
  // cannot be written as a negated int64 literal. X_FLT gets 1.5, which a 4-byte float holds
  // exactly, so it reads back equal.
  return {Value(-32768),
          Value(std::int64_t{2147483647}),
          Value(std::int64_t{-9223372036854775807}),
          Value(big),
          Value(small),
          Value(nine),
          Value(0.1),
          Value(1.5),
          Value(Date::fromYmd(1899, 12, 30)),
          Value(Time::fromHms(23, 59, 59, 999)),
          Value(DateTime{Date::fromYmd(2107, 12, 31), Time::fromHms(0, 0, 1, 2)}),
          Value::text(chinese.substr(0, 10)),
          Value::text(longText),
          Value::text(""),
          Value::text(""),  // a text BLOB of 0 bytes
          Value::bytes(longBlob),
          Value::bytes(""),
          Value(true)};
}

// Adds the columns and fills one row of entry 2's table with the edge values.
void addEveryColumnType(Harness& h) {
  const std::string table(tableName(h.kind, 2));
  // All columns go into a single ALTER TABLE; only the first "add" has no comma before it.
  std::string alter = "alter table " + table;
  for (std::size_t i = 0; i < kExtraColumns.size(); ++i)
    alter += std::string(i ? ", " : " ") + "add " + kExtraColumns[i].first + " " + kExtraColumns[i].second;
  h.db.execute(alter);
  // The connection comes after the new columns exist, since the update below is prepared against
  // them.
  ASSERT_TRUE(h.connect());
  // Each parameter is named after its column, as in "X_SMALL = :X_SMALL, X_INT = :X_INT", so the
  // values can be set by column name further down.
  std::string set;
  for (const auto& [name, type] : kExtraColumns) set += (set.empty() ? "" : ", ") + name + " = :" + name;
  db::Statement update(h.dm.IBDatabase);
  // "rows 1" limits the update to a single row. Which one it is does not matter: the tests find it
  // again by its X_BIN, which stays NULL in the other rows.
  update.prepare("update " + table + " set " + set + " rows 1");
  const std::vector<Value> values = edgeValues();
  for (std::size_t i = 0; i < values.size(); ++i) update.setParam(kExtraColumns[i].first, values[i]);
  update.execute();
  // An empty table would update nothing, and the edge values would then be missing without notice.
  ASSERT_EQ(update.affectedRows(), 1);
  // Other transactions see the row only once it is committed. The retaining form keeps this
  // transaction's context open for further work.
  h.dm.IBTransaction.commitRetaining();
}

// Turns each row into one string, every field followed by "|", to be compared with renderedRows of
// the database's rows. It moves the file's cursor, rewinding it first and leaving it at the end.
std::vector<std::string> renderedFileRows(tablefile::TableFile& file) {
  std::vector<std::string> out;
  for (file.first(); !file.eof(); file.next()) {
    std::string line;
    for (int i = 0; i < static_cast<int>(file.fields().size()); ++i) line += render(file.value(i)) + "|";
    out.push_back(line);
  }
  // The comparison must not depend on the order of rows in the file or in a query. Sorting keeps
  // duplicates, so a row missing or doubled still shows.
  std::sort(out.begin(), out.end());
  return out;
}

class SafetyCopyOf : public ::testing::TestWithParam<Variant> {};

// Writes a copy directly, without an import, then checks it from three sides: the record returned,
// the archive read back, and the database itself. Nothing changes the database after the copy is
// written, so its current rows and generators are the expected values.
TEST_P(SafetyCopyOf, HoldsEveryRowValueByValue) {
  const Kind kind = *Kind::fromNumber(GetParam().kind);
  Harness h(kind, GetParam().generation);
  addEveryColumnType(h);
  ASSERT_TRUE(h.connect());
  h.db.execute("create generator GEN_UNRELATED");  // every generator is kept, the catalogue's and others
  h.db.execute("set generator GEN_UNRELATED to 77");
  // The path has Chinese characters and a space in it, and nothing here creates the folder:
  // writeSafetyCopy has to do so.
  const std::string folder = h.db.folder() + testkit::nativeText("/安全 副本");
  const SafetyCopy copy =
      writeSafetyCopy(h.dm.IBDatabase, h.dm.IBTransaction, kind, DbSchemaVersion, h.check.DbCorpCode, folder);

  // The record: what was copied, from where.
  EXPECT_EQ(copy.record.kind, kind.number());
  EXPECT_EQ(copy.record.database, h.db.path());
  EXPECT_EQ(copy.record.corpCode, h.check.DbCorpCode);
  // Only Kind::Dev records the generation it was given. Variant{2, 2}, for example, is expected to
  // record 1.
  EXPECT_EQ(copy.record.schemaGeneration, kind == Kind::Dev ? GetParam().generation : 1);
  EXPECT_EQ(copy.record.tool, "halvoris " HALVORIS_VERSION);
  EXPECT_EQ(pathFromNative(copy.path).parent_path(), pathFromNative(folder));
  EXPECT_TRUE(fs::path(copy.path).filename().string().starts_with(std::string(KindLetters(kind)) + "-" +
                                                                  fs::path(h.db.path()).filename().string() + "-"));
  // The size has to be that of the finished archive, so it can be known only once the last byte is
  // on disk.
  EXPECT_EQ(copy.size, fs::file_size(pathFromNative(copy.path)));
  EXPECT_EQ(readSafetyRecord(copy.path), copy.record);
  // These are the entries whose rows an import deletes. The record lists its tables in the same
  // order, and the loop below indexes both lists with the same i, so their lengths are asserted
  // first.
  const std::vector<int> entries = purgedEntries(kind, GetParam().generation);
  ASSERT_EQ(copy.record.tables.size(), entries.size());
  for (const auto& g : copy.record.generators) EXPECT_EQ(g.value, h.generator(g.name)) << g.name;
  // This generator belongs to no table of the kind, so finding it shows that the copy asks the
  // database for its generators.
  EXPECT_NE(
      std::find(copy.record.generators.begin(), copy.record.generators.end(), SafetyRecord::Count{"GEN_UNRELATED", 77}),
      copy.record.generators.end());

  // Every table file, read back by the product's reader, holds the database's rows exactly.
  const UnpackOutcome unpacked = UnpackReport(h.appDir, copy.path);
  ASSERT_TRUE(unpacked.ok()) << unpacked.detail;
  std::int64_t rows = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string table(tableName(kind, entries[i]));
    // Names the table in any failure inside the loop, which would otherwise not tell which round
    // it came from.
    SCOPED_TRACE(table);
    EXPECT_EQ(copy.record.tables[i].name, table);
    tablefile::TableFile file =
        tablefile::TableFile::load(fileInFolder(unpacked.folder, tableFileName(kind, entries[i])));
    const auto expected = renderedRows(h.rows(table));
    EXPECT_EQ(renderedFileRows(file), expected);
    EXPECT_EQ(copy.record.tables[i].value, static_cast<std::int64_t>(expected.size()));
    rows += copy.record.tables[i].value;
  }
  // If all tables were empty, each comparison above would hold without proving anything.
  EXPECT_GT(rows, 0);
  // The edge values are in it as they went in.
  tablefile::TableFile second = tablefile::TableFile::load(fileInFolder(unpacked.folder, tableFileName(kind, 2)));
  // Looks for the one row that addEveryColumnType filled. It is checked inside the loop body,
  // before next() moves the cursor on.
  bool found = false;
  for (; !second.eof() && !found; second.next()) {
    if (second.isNull(*second.findField("X_BIN"))) continue;
    found = true;
    const std::vector<Value> values = edgeValues();
    // A CHAR(10) comes back padded with blanks to its full length, so the expected text is padded
    // too. The present value already has 10 bytes and gets none; a shorter one would need them.
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(render(second.value(*second.findField(kExtraColumns[i].first))),
                render(kExtraColumns[i].second == "CHAR(10)"
                           ? Value::text(values[i].asBytes() + std::string(10 - values[i].asBytes().size(), ' '))
                           : values[i]))
          << kExtraColumns[i].first;
  }
  EXPECT_TRUE(found);
}

// An import, then a restore of its safety copy: the database is back as it was, and no
// generator stands lower than before either.
TEST_P(SafetyCopyOf, RestoreAfterAnImportGivesTheDatabaseBack) {
  const Kind kind = *Kind::fromNumber(GetParam().kind);
  Harness h(kind, GetParam().generation);
  addEveryColumnType(h);
  // Taken after the edge values are in, so the restore has to bring back every column type as well
  // as the ordinary rows.
  const Snapshot before = h.snapshot();
  std::map<std::string, std::int64_t> generatorsBefore;
  for (const testkit::TableDef& t : testkit::tableDefs(kind, GetParam().generation))
    if (!t.generator.empty()) generatorsBefore[t.generator] = h.generator(t.generator);

  // Cuts every table but that of entry 1 to at most one row, so that what the import leaves
  // differs from what was there before.
  testkit::ReportContent content = testkit::demoReportContent(kind, GetParam().generation);
  for (auto& [entry, rows] : content.rows)
    if (entry > 1 && rows.size() > 1) rows.resize(1);
  ASSERT_TRUE(h.import(testkit::buildReportFile(content))) << h.result.reason;
  // Were the two equal, the comparison after the restore would pass even if the restore did
  // nothing.
  ASSERT_NE(h.snapshot(), before);
  ASSERT_TRUE(h.result.safetyCopy);
  std::map<std::string, std::int64_t> generatorsAfterImport;
  for (const auto& [name, value] : generatorsBefore) generatorsAfterImport[name] = h.generator(name);

  // Each restore in these tests is preceded by a new connect(), also when the same RestoreRun is
  // used again.
  ASSERT_TRUE(h.connect());
  RestoreRun restore = h.restoreRun();
  const RunResult restored = restore.RunRestore(kind, h.result.safetyCopy->path, h.check.DbCorpCode, DbSchemaVersion);
  ASSERT_TRUE(restored) << restored.reason << "\n" << h.detailText();
  EXPECT_EQ(h.lastMessage(), "数据恢复成功！");
  EXPECT_EQ(h.snapshot(), before);
  // A generator may stay ahead but must not go back, or it would hand out keys a second time. If
  // one stood at 10 before the import and at 12 after it, 12 or more is right after the restore,
  // and 10 is not.
  for (const auto& [name, value] : generatorsBefore) {
    EXPECT_GE(h.generator(name), value) << name;
    EXPECT_GE(h.generator(name), generatorsAfterImport[name]) << name;
  }
  // What the restore replaced was saved too, and the success names that copy.
  ASSERT_TRUE(restored.safetyCopy);
  // The restore replaces rows too, so it saves them first, in a file of its own that leaves the
  // one it reads untouched.
  EXPECT_NE(restored.safetyCopy->path, h.result.safetyCopy->path);
  EXPECT_EQ(h.missingFromDetail({"安全副本（恢复前数据库中的数据）: " + restored.safetyCopy->path}), "");
  EXPECT_FALSE(fs::exists(h.workFolder()));
  // The run log's record of the restore names the server and how its rows went back.
  std::ifstream logFile(h.run.logPath, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  // The import wrote its record to the same log before, so the search goes from the end to get the
  // restore's.
  const std::string restoreRecord = log.substr(log.rfind(std::string(kRecordMark)));
  EXPECT_NE(restoreRecord.find("服务器: "), std::string::npos) << restoreRecord;
  EXPECT_NE(restoreRecord.find("的写法: 逐行，按安全副本原样写回"), std::string::npos) << restoreRecord;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SafetyCopyOf, kVariants, variantName);

TEST(SafetyCopy, ARestoreThatFailsLeavesTheDatabaseAsItWas) {
  Harness h(Kind::Prop);
  testkit::ReportContent content = testkit::demoReportContent(Kind::Prop);
  ASSERT_TRUE(h.import(testkit::buildReportFile(content))) << h.result.reason;
  const SafetyCopy copy = *h.result.safetyCopy;
  // The database now refuses a row that the copy holds.
  const std::string table(tableName(Kind::Prop, 2)), key(keyField(Kind::Prop, 2));
  h.dm.CloseDatabase();
  // Firebird does not test existing rows when a CHECK is added, so the imported rows stay while
  // any insert with a key up to the highest present one is refused. With a highest key of 6, a
  // copied row with key 4 fails.
  const std::int64_t highest = std::stoll(h.db.query("select max(" + key + ") from " + table).at(0).at(0));
  h.db.execute("alter table " + table + " add constraint NO_OLD_KEYS check (" + key + " > " + std::to_string(highest) +
               ")");
  // Taken with the constraint in place, so that only what the restore does can make a difference.
  const Snapshot before = h.snapshot();

  ASSERT_TRUE(h.connect());
  RestoreRun restore = h.restoreRun();
  EXPECT_FALSE(restore.RunRestore(Kind::Prop, copy.path, h.check.DbCorpCode, DbSchemaVersion));
  EXPECT_EQ(h.lastMessage(), "插入数据出错，数据恢复失败！");
  EXPECT_EQ(h.missingFromDetail({"表: " + table, "行: 表文件中的第 1 行", "NO_OLD_KEYS", "已回滚"}), "");
  EXPECT_EQ(h.snapshot(), before);
  // The copy restored from stays, for the next try; the restore's own copy went with its rollback.
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(h.run.safetyFolder)) left.push_back(e.path());
  EXPECT_EQ(left, std::vector<fs::path>{fs::path(copy.path)});
  // The second try shows that the copy is still readable and that the same RestoreRun can run
  // again after a failure.
  ASSERT_TRUE(h.connect());
  EXPECT_FALSE(restore.RunRestore(Kind::Prop, copy.path, h.check.DbCorpCode, DbSchemaVersion));
  EXPECT_EQ(h.lastMessage(), "插入数据出错，数据恢复失败！");
}

TEST(SafetyCopy, ACopyOfAnotherEnterpriseOrKindIsRefusedBeforeAnythingChanges) {
  Harness dev(Kind::Dev);
  ASSERT_TRUE(dev.connect());
  const SafetyCopy devCopy =
      writeSafetyCopy(dev.dm.IBDatabase, dev.dm.IBTransaction, Kind::Dev, 2, dev.check.DbCorpCode, dev.db.folder());
  Harness prop(Kind::Prop);
  const Snapshot before = prop.snapshot();
  ASSERT_TRUE(prop.connect());
  RestoreRun restore = prop.restoreRun();
  const RunResult restored = restore.RunRestore(Kind::Prop, devCopy.path, prop.check.DbCorpCode, DbSchemaVersion);
  EXPECT_FALSE(restored);
  EXPECT_EQ(prop.lastMessage(), "所选择的数据文件和数据库中的注册信息不相符，数据恢复失败！");
  EXPECT_EQ(prop.missingFromDetail({"安全副本的企业类型: 1 开发企业"}), "");
  // The refusal comes before the restore saves anything of its own, so there is no copy to name.
  EXPECT_FALSE(restored.safetyCopy);
  EXPECT_EQ(prop.snapshot(), before);

  // A report of the editions is no safety copy, whatever its name.
  const std::string report = prop.reportPath("W-safety.dat");
  // A well-formed report that lacks only the record entry. It is refused with the message for a
  // damaged file, not the one for another enterprise.
  testkit::writeBytes(report, testkit::buildReportFile(testkit::demoReportContent(Kind::Prop)));
  EXPECT_FALSE(readSafetyRecord(report));
  ASSERT_TRUE(prop.connect());
  EXPECT_FALSE(restore.RunRestore(Kind::Prop, report, prop.check.DbCorpCode, DbSchemaVersion));
  EXPECT_EQ(prop.lastMessage(), "数据文件已经损坏，数据恢复失败！");
  EXPECT_EQ(prop.snapshot(), before);
}

TEST(SafetyCopy, ACopyThatCannotBeWrittenStopsTheImportBeforeThePurge) {
  Harness h(Kind::Dev);
  const Snapshot before = h.snapshot();
  const std::string blocker = h.db.folder() + "/a-file";
  testkit::writeBytes(blocker, "x");
  h.run.safetyFolder = blocker + "/safety";  // under a file: no folder can be made there
  // The report itself is a good one, so only the saving of the copy can stop this import.
  EXPECT_FALSE(h.import(testkit::buildReportFile(testkit::demoReportContent(Kind::Dev))));
  EXPECT_EQ(h.lastMessage(), "保存数据库原有数据出错，数据导入失败！");
  EXPECT_EQ(h.missingFromDetail({"保存安全副本失败: ", blocker, "数据库中的数据未被删除。", "出错时尚未写入任何数据"}),
            "");
  EXPECT_EQ(h.snapshot(), before);
  EXPECT_FALSE(h.result.safetyCopy);
}

// Runs in order, one letter each: C committed, A ended with the database as before, U ended not
// knowing; `spare`: the run whose copy a later restore read (-1: none); `kept`: the runs whose copies
// stay.
struct KeepCase {
  std::string runs;
  int spare;
  std::vector<int> kept;
};
void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.runs << " spare " << c.spare; }

class SafetyCopiesKept : public ::testing::TestWithParam<KeepCase> {};

// Writes one copy per letter and settles it at once, then compares the whole folder with the
// expected names, so a file left over counts as much as one missing.
TEST_P(SafetyCopiesKept, AfterEachRun) {
  const KeepCase& c = GetParam();
  // Two databases of the same kind share one folder. The copy of `other` must neither be removed
  // nor count among those of `h`.
  Harness h(Kind::Prop), other(Kind::Prop);
  const std::string folder = h.db.folder() + "/safety";
  ASSERT_TRUE(other.connect());
  SafetyCopy otherCopy =
      writeSafetyCopy(other.dm.IBDatabase, other.dm.IBTransaction, Kind::Prop, 2, other.check.DbCorpCode, folder);
  settleSafetyCopy(otherCopy, CopiedRunEnd::Committed);
  // A file named like a copy but holding none is not the tool's to remove.
  const std::string stranger =
      folder + "/" + fs::path(otherCopy.path).filename().string().substr(0, 2) + "test.fdb-19990101-000000.dat";
  testkit::writeBytes(stranger, "not a copy");
  ASSERT_TRUE(h.connect());
  std::vector<std::string> names;
  std::string spare;
  for (std::size_t i = 0; i < c.runs.size(); ++i) {
    SafetyCopy copy = writeSafetyCopy(h.dm.IBDatabase, h.dm.IBTransaction, Kind::Prop, 2, h.check.DbCorpCode, folder);
    const CopiedRunEnd end = c.runs[i] == 'C'   ? CopiedRunEnd::Committed
                             : c.runs[i] == 'A' ? CopiedRunEnd::AsBefore
                                                : CopiedRunEnd::Unknown;
    // Settling can rename the file, so copy.path is read only afterwards: a name ends in
    // "-uncommitted.dat" unless the run committed.
    settleSafetyCopy(copy, end, spare);
    const std::string name = fs::path(copy.path).filename().string();
    EXPECT_EQ(name.ends_with("-uncommitted.dat"), end != CopiedRunEnd::Committed) << name;
    names.push_back(name);
    // Set after the run is settled, so the copy is spared from the next run on.
    if (static_cast<int>(i) == c.spare) spare = copy.path;
  }
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(folder)) kept.push_back(e.path().filename().string());
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> expected{fs::path(otherCopy.path).filename().string(),
                                    fs::path(stranger).filename().string()};
  for (int i : c.kept) expected.push_back(names[static_cast<std::size_t>(i)]);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept, expected);
}

// A commit keeps the copies back to the fifth newest commit and removes older ones. In "CCCCCUC"
// that is run 1, so run 0 goes and the U of run 5 stays; in "UCCCCC" it is run 1 again, and the
// older U goes. "CUUUUUUC" has only two commits, so all eight stay. An A loses its copy as soon as
// it ends.
INSTANTIATE_TEST_SUITE_P(
    Runs, SafetyCopiesKept,
    ::testing::Values(KeepCase{"CCCCCCC", -1, {2, 3, 4, 5, 6}},
                      // Ten failed tries push out nothing; the next commit only the oldest commit's copy.
                      KeepCase{"CCCCCAAAAAAAAAA", -1, {0, 1, 2, 3, 4}},
                      KeepCase{"CCCCCAAAAAAAAAAC", -1, {1, 2, 3, 4, 15}},
                      KeepCase{"CUUUUUUC", -1, {0, 1, 2, 3, 4, 5, 6, 7}}, KeepCase{"CCCCCUC", -1, {1, 2, 3, 4, 5, 6}},
                      KeepCase{"UCCCCC", -1, {1, 2, 3, 4, 5}},
                      // Nothing is pruned but after a commit.
                      KeepCase{"CCCCCCU", -1, {1, 2, 3, 4, 5, 6}},
                      // The copy a restore read stays, however old.
                      KeepCase{"CCCCCCC", 0, {0, 2, 3, 4, 5, 6}}));

// The preview reads the database's counts and the report's files and code without unpacking.
TEST(ImportPreviewOf, ListsWhatTheImportDeletesAndWhatTheReportHolds) {
  Harness h(Kind::Brok);
  ASSERT_TRUE(h.connect());
  testkit::ReportContent content = testkit::demoReportContent(Kind::Brok);
  const std::string report = h.reportPath("B-report.dat");
  testkit::writeBytes(report, testkit::buildReportFile(content));
  const ImportPreview p = previewImport(h.dm.IBDatabase, h.dm.IBTransaction, Kind::Brok, 1, h.check.DbCorpCode, report);
  ASSERT_EQ(p.tables.size(), static_cast<std::size_t>(tableCount(Kind::Brok)));
  for (const auto& t : p.tables)
    EXPECT_EQ(t.rows, std::stoll(h.db.query("select count(*) from " + t.name).at(0).at(0))) << t.name;
  EXPECT_GT(p.totalRows(), 0);
  ASSERT_EQ(p.report.entries.size(), content.rows.size());
  EXPECT_EQ(p.report.entries[0].name, tableFileName(Kind::Brok, 1));
  EXPECT_EQ(p.report.corpCode, h.check.DbCorpCode);
  EXPECT_FALSE(p.report.failure);
  // The entry list and the enterprise code are there although no work folder was made.
  EXPECT_FALSE(fs::exists(h.workFolder()));
  const Detail d = previewDetail(p, h.db.path(), h.check.DbCorpCode);
  // Every line gets its own line end, so the searches below that end in "\n" also check where a
  // line stops.
  const std::string text = [&] {
    std::string t;
    for (const std::string& line : d) t += line + "\n";
    return t;
  }();
  EXPECT_NE(text.find("将删除数据库 " + h.db.path() + " 中 " + std::to_string(p.tables.size()) + " 个表的共 " +
                      std::to_string(p.totalRows()) + " 行"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  表 " + p.tables[0].name + ": " + std::to_string(p.tables[0].rows) + " 行\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  " + p.report.entries[0].name + ": " + std::to_string(p.report.entries[0].size) + " 字节\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("（与数据库相符）"), std::string::npos) << text;
  // The summary is the last line, next to the question, below the list it sums up.
  EXPECT_TRUE(d.back().starts_with("将删除数据库 " + h.db.path() + " 中 ")) << text;
  EXPECT_LT(text.find("  表 " + p.tables[0].name + ": "), text.find("将删除数据库 ")) << text;

  // A damaged report is described, not thrown.
  testkit::writeBytes(report, "not a zip");
  // The same path now holds bytes that are no archive. The failure comes back inside the preview,
  // and the enterprise code stays unset because none could be read.
  const ImportPreview damaged =
      previewImport(h.dm.IBDatabase, h.dm.IBTransaction, Kind::Brok, 1, h.check.DbCorpCode, report);
  ASSERT_TRUE(damaged.report.failure);
  EXPECT_EQ(damaged.report.failure->failure(), RunFailure::Zip);
  EXPECT_FALSE(damaged.report.corpCode);
}

}  // namespace
}  // namespace halvoris::test
