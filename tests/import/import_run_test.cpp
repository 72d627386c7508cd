// Whole reports imported into real embedded databases: all rows arrive, or nothing changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/file_time.h"
#include "common/formats.h"
#include "common/native_path.h"
#include "common/sha256.h"
#include "common/text.h"
#include "data/client/database.h"
#include "data/client/transaction.h"
#include "harness.h"
#include "import/report_check.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"

namespace halvoris::test {
namespace {

namespace fs = std::filesystem;
using testkit::ColumnType;
using testkit::Row;
using testkit::TableDef;

// A source value as the database gives it back after the import.
Value stored(const testkit::ColumnDef& c, const Value& v) {
  if (v.isNull()) {
    if (c.type == ColumnType::TextBlob) return Value::text({});  // BLOBs travel as bytes, never NULL
    if (c.type == ColumnType::BinaryBlob) return Value::bytes({});
    return v;
  }
  switch (c.type) {
    case ColumnType::Char:
      // CHAR values come back filled with blanks to the declared length: "K0001" in a CHAR(20)
      // gains 15. The value must not be longer than the column, or the subtraction would wrap to a
      // huge count.
      return Value::text(v.asBytes() + std::string(c.length - v.asBytes().size(), ' '));
    case ColumnType::Numeric: {
      std::int64_t scaled = 0;
      EXPECT_TRUE(v.asDecimal().toScaledInt64(c.scale, scaled));
      std::string digits = std::to_string(scaled < 0 ? -scaled : scaled);
      // Pads with zeros until at least one digit stands before the point. With scale 2, a scaled 5
      // is "5", gets 2 + 1 - 1 = 2 zeros and becomes "005", which the next step splits into
      // "0.05". The sign is put in front afterwards, so -5 gives "-0.05". With scale 0 nothing is
      // padded and no point is added.
      if (static_cast<int>(digits.size()) <= c.scale) digits.insert(0, c.scale + 1 - digits.size(), '0');
      Decimal d;
      Decimal::parse((scaled < 0 ? "-" : "") + digits.substr(0, digits.size() - c.scale) +
                         (c.scale ? "." + digits.substr(digits.size() - c.scale) : ""),
                     d);
      return Value(d);
    }
    default:
      return v;
  }
}

// Gives the lines renderedRows() should yield for a table after the import, by passing each source
// cell through stored(). Cells are matched to columns by position, so each row needs a cell for
// each column of t.
std::vector<std::string> expectedRows(const TableDef& t, const std::vector<Row>& rows) {
  std::vector<std::vector<Value>> out;
  for (const Row& r : rows) {
    std::vector<Value> row;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      Value v = stored(t.columns[i], r[i]);
      // This column is expected to hold 0 whatever the report carried, so the source value is
      // replaced rather than compared.
      if (t.name == "tbPGProjects" && t.columns[i].name == "ISUP") v = Value(0);
      row.push_back(v);
    }
    out.push_back(row);
  }
  return renderedRows(out);
}

class WholeReport : public ::testing::TestWithParam<int> {};

TEST_P(WholeReport, EveryRowArrivesAndTheRestIsEmpty) {
  const Kind kind = *Kind::fromNumber(GetParam());
  Harness h(kind);
  testkit::ReportContent content = testkit::demoReportContent(kind);
  content.rows.erase(2);  // a table without a table file is skipped and stays empty
  ASSERT_TRUE(h.import(testkit::buildReportFile(content))) << h.result.reason;
  ASSERT_EQ(h.dialogs.boxes.size(), 1u);
  EXPECT_EQ(h.dialogs.boxes[0].withoutDetail(), (testkit::Box{"数据导入成功！", "信息", MessageIcon::Information}));
  // Its detail names the safety copy of the rows replaced.
  ASSERT_TRUE(h.result.safetyCopy);
  // Hashes the file on disk again, so that the recorded hash is held against what was really
  // written.
  EXPECT_EQ(h.result.safetyCopy->sha256, sha256OfFile(h.result.safetyCopy->path));
  EXPECT_EQ(h.missingFromDetail({"安全副本（导入前数据库中的数据）: " + h.result.safetyCopy->path,
                                 "安全副本大小: " + std::to_string(h.result.safetyCopy->size) + " 字节",
                                 "安全副本 SHA-256: " + h.result.safetyCopy->sha256}),
            "");

  // Entries count from 1 but content.tables from 0, so entry 1 is tables[0]. content.rows is keyed
  // by the entry number itself; the same shift returns throughout these tests.
  for (int entry = 1; entry <= tableCount(kind); ++entry) {
    const TableDef& t = content.tables[static_cast<std::size_t>(entry - 1)];
    SCOPED_TRACE(t.name);
    const auto actual = renderedRows(h.rows(t.name));
    if (kind == Kind::Dev && t.name == "TB_YEAR_REPORT_INFO") continue;  // derived; see below
    // Entry 2, erased above, takes the else branch: its table must be empty even though the demo
    // database was filled before the import.
    if (content.rows.count(entry))
      EXPECT_EQ(actual, expectedRows(t, content.rows[entry]));
    else
      EXPECT_TRUE(actual.empty());  // no file, or a trailing table that is emptied and left empty
  }
  // The result hands back the counts of every table copied, as the tables now hold them.
  EXPECT_FALSE(h.result.failure);
  // Without this, an empty list would let the loop below pass without checking a single count.
  ASSERT_FALSE(h.result.tables.empty());
  for (const TableRecord& t : h.result.tables)
    EXPECT_EQ(static_cast<std::size_t>(t.rowsInserted), h.rows(t.table).size()) << t.table;
  // Success removes the work folder altogether; after the failures tested in AllOrNothing it stays
  // behind, but empty.
  EXPECT_FALSE(fs::exists(h.workFolder()));
  // RecordingProgress starts with a max of 100 and records only the positions set by the run, so
  // the 50 below must come from the run's own setMax(), and the last position must reach it.
  EXPECT_EQ(h.progress.positions.front(), 3);
  EXPECT_EQ(h.progress.positions.back(), 50);
  EXPECT_EQ(h.progress.max, 50);
}

// Range leaves out its end, so the parameters are 1 to 5. The test dereferences Kind::fromNumber()
// unchecked, so each number given here must name a kind.
INSTANTIATE_TEST_SUITE_P(Kinds, WholeReport, ::testing::Range(1, 6));

TEST(KindOne, YearReportRowsAreDerivedFromTheInvestmentFile) {
  Harness h(Kind::Dev);
  testkit::ReportContent content = testkit::demoReportContent(Kind::Dev);
  // Read before the import, because the new keys are expected to follow on from this value.
  const std::int64_t before = h.generator("GEN_YEAR_REPORT_INFO");
  ASSERT_TRUE(h.import(testkit::buildReportFile(content))) << h.result.reason;
  // Index 43 is entry 44, the investment file that supplies the rows; index 44 below is entry 45,
  // the derived table itself. The rows the demo may hold for entry 45 play no part in what is
  // expected.
  const TableDef& invest = content.tables[43];
  const auto& source = content.rows[44];
  auto rows = h.rows("TB_YEAR_REPORT_INFO");
  ASSERT_EQ(rows.size(), source.size());
  const TableDef& yr = content.tables[44];
  std::vector<std::int64_t> keys;
  // Row r read back is compared with source row r, so this relies on the table giving its rows in
  // the order of the file.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < yr.columns.size(); ++c) {
      const std::string& name = yr.columns[c].name;
      const Value& v = rows[r][c];
      if (name == "SEND_DATE") {
        EXPECT_EQ(render(v), render(Value(today())));
      } else if (name == "YEARREPORTID") {
        keys.push_back(v.asInt());
      } else if (name == "YEARNUM" || name == "MONTHNUM" || name == "CORP_ID") {
        // The column is looked up by name in the source table, since the two tables need not have
        // it at the same position.
        const Value& src = source[r][static_cast<std::size_t>(invest.columnIndex(name))];
        EXPECT_EQ(render(v), render(src)) << name;
      } else {
        EXPECT_TRUE(v.isNull()) << name;  // nothing is carried over from another table
      }
    }
  }
  std::sort(keys.begin(), keys.end());
  // The sorted keys must run on without a gap or a duplicate: if the generator stood at 10 and
  // there were three rows, they must be 11, 12 and 13.
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], before + 1 + static_cast<std::int64_t>(i));
}

TEST(KindOne, PhotoRowsAreDerivedWhenTheirFilesAreMissing) {
  Harness h(Kind::Dev);
  testkit::ReportContent content = testkit::demoReportContent(Kind::Dev);
  // With their rows erased, entries 28 and 30 get no table file in the report, so the import has
  // to derive both tables from the enterprise file (entry 1) and the user file (entry 20).
  content.rows.erase(28);  // TB_CORP_PHOTO
  content.rows.erase(30);  // TB_USER_PHOTO
  const std::int64_t before = h.generator("GEN_CORP_PHOTO");
  ASSERT_TRUE(h.import(testkit::buildReportFile(content))) << h.result.reason;

  const TableDef& corpPhoto = content.tables[27];
  const auto corps = content.rows[1];
  auto photos = h.rows("TB_CORP_PHOTO");
  // Two photo rows are expected for each enterprise row. It is an ASSERT because keys.front() and
  // keys.back() below need at least one row.
  ASSERT_EQ(photos.size(), 2 * corps.size());
  const int corpCol = corpPhoto.columnIndex("CORP_ID"), keyCol = corpPhoto.columnIndex("CORP_PHOTO_ID");
  std::vector<std::int64_t> keys;
  for (const auto& p : photos) {
    keys.push_back(p[static_cast<std::size_t>(keyCol)].asInt());
    // The photos are held against the first enterprise row alone, which fits as long as the demo's
    // rows in entry 1 share one CORP_ID.
    EXPECT_EQ(render(p[static_cast<std::size_t>(corpCol)]),
              render(corps[0][static_cast<std::size_t>(content.tables[0].columnIndex("CORP_ID"))]));
  }
  std::sort(keys.begin(), keys.end());
  // The smallest and largest keys must span exactly as many numbers as there are rows: two photos
  // must end at before + 2.
  EXPECT_EQ(keys.front(), before + 1);
  EXPECT_EQ(keys.back(), before + static_cast<std::int64_t>(keys.size()));

  const TableDef& userInfo = content.tables[19];
  const TableDef& userPhoto = content.tables[29];
  std::vector<std::string> expectedUsers, actualUsers;
  for (const Row& u : content.rows[20])
    expectedUsers.push_back(render(u[static_cast<std::size_t>(userInfo.columnIndex("USERNUM"))]));
  for (const auto& p : h.rows("TB_USER_PHOTO"))
    actualUsers.push_back(render(p[static_cast<std::size_t>(userPhoto.columnIndex("USERNUM"))]));
  // Sorting both sides compares them as multisets, so a missing user, an extra photo or a repeated
  // one all show as a difference.
  std::sort(expectedUsers.begin(), expectedUsers.end());
  std::sort(actualUsers.begin(), actualUsers.end());
  EXPECT_EQ(actualUsers, expectedUsers);
}

// The check made before the user is asked reads the report in memory as the run did: it refuses
// what the run refused, with the run's message and cause (the run adds what it did about the
// rollback), and lets through what the run imported.
void expectTheCheckAgrees(const Harness& h, const std::string& reportPath, bool imported) {
  // Call this after h.import() on the same report: it reads the enterprise code held by h's
  // connection check and, for a refusal, the last box the run showed.
  const ReportCheck check = checkReport(h.kind, reportPath, h.check.DbCorpCode, DbSchemaVersion);
  if (imported) {
    EXPECT_FALSE(check.failure) << (check.failure ? check.failure->what() : "");
    return;
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on with its next
  // statement.
  ASSERT_TRUE(check.failure);
  // The refusal goes to a recorder of its own, so that the run's boxes in h.dialogs stay as they
  // were for the comparison.
  testkit::RecordingDialogs shown;
  showRefusal(shown, *check.failure);
  ASSERT_EQ(shown.boxes.size(), 1u);
  ASSERT_FALSE(h.dialogs.boxes.empty());
  const testkit::Box& run = h.dialogs.boxes.back();
  EXPECT_EQ(shown.boxes[0].withoutDetail(), run.withoutDetail());
  Detail cause = run.detail;
  // pop_back() on an empty detail would be undefined, hence the ASSERT. Once the last line is
  // gone, the run's detail must equal the check's line for line.
  ASSERT_FALSE(cause.empty());
  cause.pop_back();  // the rollback's line
  EXPECT_EQ(check.failure->detail(), cause);
  EXPECT_EQ(shown.boxes[0].detail.back(), "导入没有开始，数据库未被改动。");
}

TEST(KindOne, GenerationOneLeavesTheNewerTablesAlone) {
  Harness h(Kind::Dev, 1);
  const Snapshot before = h.snapshot();
  ASSERT_TRUE(h.import(testkit::buildReportFile(testkit::demoReportContent(Kind::Dev, 1)))) << h.result.reason;
  const Snapshot after = h.snapshot();
  // A generation 1 import must neither purge nor fill entries 31 to 49. The at() calls also need
  // each of these tables in both snapshots, as a missing one would throw.
  for (int entry = 31; entry <= 49; ++entry) {
    const std::string t(tableName(Kind::Dev, entry));
    EXPECT_EQ(after.at(t), before.at(t)) << t;
  }
  EXPECT_TRUE(after.at("TB_SEND_FILE").empty());
}

TEST(KindOne, ANewerReportIsRefusedBeforeAnythingIsDeleted) {
  Harness h(Kind::Dev, 1);
  const Snapshot before = h.snapshot();
  EXPECT_FALSE(h.import(testkit::buildReportFile(testkit::demoReportContent(Kind::Dev, 2))));
  EXPECT_EQ(h.lastMessage(), "数据文件的版本高于数据库的版本，请先升级数据库，数据导入失败！");
  // The refusal has to name the file and the column that give the newer version away, the
  // database's generation, and the fact that nothing had been written yet.
  EXPECT_EQ(h.missingFromDetail({"TB_PROJECT.cds", "REGION_CODE", "第一代", "出错时尚未写入任何数据"}), "")
      << h.detailText();
  EXPECT_EQ(h.snapshot(), before);
  expectTheCheckAgrees(h, h.reportPath("K-report.dat"), false);
  // A generation-2 database takes a generation-1 report.
  Harness h2(Kind::Dev, 2);
  EXPECT_TRUE(h2.import(testkit::buildReportFile(testkit::demoReportContent(Kind::Dev, 1)))) << h2.result.reason;
}

TEST(EnterpriseCodes, MustMatchTheDatabasesCodeAsStored) {
  const std::string code = testkit::demoCorpCode(Kind::Brok);
  const std::string lower = asciiLower(code);
  struct Case {
    std::string reportCode;
    bool ok;
  };
  // Only blanks at the ends of the report's code are forgiven. A change of case, a blank after the
  // fourth character and an empty code each lead to a refusal.
  const Case cases[] = {
      {code, true},   {"  " + code + " \t", true},  // blanks around the report's code do not matter
      {lower, false}, {code.substr(0, 4) + " " + code.substr(4), false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reportCode);
    Harness h(Kind::Brok);
    testkit::ReportContent content = testkit::demoReportContent(Kind::Brok);
    const int col = content.tables[0].columnIndex("FULLCORPCODE");
    // The code is set in all rows of entry 1, so the outcome does not depend on which row the
    // import reads.
    for (Row& r : content.rows[1]) r[static_cast<std::size_t>(col)] = Value::text(c.reportCode);
    const Snapshot before = h.snapshot();
    EXPECT_EQ(h.import(testkit::buildReportFile(content)), c.ok) << h.result.reason;
    expectTheCheckAgrees(h, h.reportPath("K-report.dat"), c.ok);
    if (!c.ok) {
      EXPECT_EQ(h.lastMessage(), "所选择的数据文件和数据库中的注册信息不相符，数据导入失败！");
      EXPECT_EQ(h.missingFromDetail({"数据文件的企业代码: “" + trimBlanks(c.reportCode) + "”",
                                     "数据库的企业代码: “" + code + "”", "出错时尚未写入任何数据"}),
                "")
          << h.detailText();
      EXPECT_EQ(h.snapshot(), before);
    }
  }
}

TEST(EnterpriseCodes, TrailingBlanksOfTheDatabasesCodeMakeTheCodesDiffer) {
  Harness h(Kind::Dev);
  // Done before the import, whose fresh connection check then picks up this code with its blanks.
  // The report's "K0001" has 5 characters and the stored one 20, so they differ although the
  // visible text is the same.
  h.db.execute("update tb_sys_info set FULL_CORPCODE = 'K0001'");  // CHAR(20): stored with 15 blanks
  testkit::ReportContent content = testkit::demoReportContent(Kind::Dev);
  const int col = content.tables[0].columnIndex("FULL_CORPCODE");
  for (Row& r : content.rows[1]) r[static_cast<std::size_t>(col)] = Value::text("K0001");
  EXPECT_FALSE(h.import(testkit::buildReportFile(content)));
  EXPECT_EQ(h.lastMessage(), "所选择的数据文件和数据库中的注册信息不相符，数据导入失败！");
  // The stored blanks show, so the difference can be seen.
  EXPECT_EQ(h.missingFromDetail({"“K0001”", "“K0001               ”"}), "") << h.detailText();
}

// A failure anywhere leaves every table as it was, and the work folder without a deletable file.
TEST(AllOrNothing, AFailureAtAnyTableLeavesEveryTableAsBefore) {
  using Entries = std::vector<testkit::ReportEntry>;
  // The bytes are moved into the first match, so the name should occur only once among the
  // entries. A name that is not found changes nothing.
  auto replaceFile = [](Entries& entries, const std::string& name, std::string bytes) {
    for (auto& e : entries)
      if (e.name == name) e.data = std::move(bytes);
  };
  struct Case {
    const char* what;
    Kind kind;
    // Changes the report's definitions and rows before the table files are built from them, while
    // files below changes the finished entries. A case that needs neither leaves them empty.
    std::function<void(testkit::ReportContent&)> content;
    std::function<void(const testkit::ReportContent&, Entries&)> files;
    std::vector<std::string> sql;  // run on the database before the import
    const char* message;
    std::vector<std::string> detail;  // words the detail holds
  };
  // A failure before the purge has nothing to roll back, and says so.
  auto beforeWrites = [](const Case& c) { return std::string_view(c.what).starts_with("entry 1"); };
  // The cases fail at different steps: while entry 1 is read, during the purge, and while a middle
  // or the last table is copied. From the purge on, the detail must report a rollback; before it,
  // that nothing was written.
  const Case cases[] = {
      {"a broken table file in the middle",
       Kind::Dev,
       {},
       [&](const auto&, Entries& e) { replaceFile(e, "TB_PROJECT_MANAGER.cds", "not a table file"); },
       {},
       "插入数据出错，数据导入失败！",
       {"表: TB_PROJECT_MANAGER（第 ", "表文件 TB_PROJECT_MANAGER.cds", "原因: "}},
      {"a zero-byte table file",
       Kind::Prop,
       {},
       [&](const auto&, Entries& e) { replaceFile(e, "WYProjects.cds", ""); },
       {},
       "插入数据出错，数据导入失败！",
       {"表: tbWYProjects（第 ", "表文件 WYProjects.cds"}},
      {"a column that a special case names is missing",
       Kind::Dev,
       {},
       {},
       {"alter table TB_YEAR_REPORT_INFO drop SEND_DATE"},
       "插入数据出错，数据导入失败！",
       {"表: TB_YEAR_REPORT_INFO（第 45 项，表文件 TB_YR_INVEST.cds）", "SEND_DATE"}},
      {"a value that does not convert",
       Kind::Demol,
       [](testkit::ReportContent& c) {
         // a text field where the table has a number column, in the last row of entry 4
         testkit::TableDef& t = c.tables[3];
         // Takes the first integer column that is not a key and makes it text in the report's
         // definition only; the database keeps its number column, so the import has to convert
         // each value.
         for (std::size_t i = 0; i < t.columns.size(); ++i) {
           auto& col = t.columns[i];
           if (col.isKey || (col.type != ColumnType::Integer && col.type != ColumnType::SmallInt)) continue;
           col.type = ColumnType::VarChar;
           col.length = 10;
           // The cells have to follow the new column type: a number turns into its digits, such as
           // 7 into "7", and NULL into an empty text. rows[4] and tables[3] are the same entry.
           for (Row& r : c.rows[4]) r[i] = Value::text(r[i].isNull() ? "" : std::to_string(r[i].asInt()));
           // The expected detail speaks of row 3, so the demo must have exactly three rows in this
           // entry, the last one carrying the bad value.
           c.rows[4].back()[i] = Value::text("abc");
           return;
         }
         // Reached only if the loop found no suitable column. FAIL() records the failure and
         // leaves this lambda, not the test around it.
         FAIL() << "no number column";
       },
       {},
       {},
       "插入数据出错，数据导入失败！",
       {"（第 4 项", "行: 表文件中现有数据的第 3 行", "键值: ", "abc", "SQLCODE -303", "错误码 335544"}},
      {"the last table fails",
       Kind::Appr,
       {},
       {},
       {"drop generator GEN_PGASSESSORSOFPROJECT"},
       "插入数据出错，数据导入失败！",
       {"表: tbPGAssessorsOfProject（第 12 项", "GEN_PGASSESSORSOFPROJECT", "SQLCODE -"}},
      {"entry 1 lacks the code field",
       Kind::Brok,
       {},
       [&](const testkit::ReportContent& c, Entries& e) {
         testkit::TableDef t = c.tables[0];
         const auto col = static_cast<std::size_t>(t.columnIndex("FULLCORPCODE"));
         // The column and, below, the matching cell of each row are removed at the same index, so
         // that the remaining cells stay in line with their columns. Both are copies; the demo
         // content is left as it is.
         t.columns.erase(t.columns.begin() + static_cast<long>(col));
         auto rows = c.rows.at(1);
         for (auto& r : rows) r.erase(r.begin() + static_cast<long>(col));
         replaceFile(e, "TBCORPINFO.cds", testkit::tableFileBytes(t, rows));
       },
       {},
       "意外错误，数据导入失败！",
       {"第 1 项的表文件 TBCORPINFO.cds 读不出来。", "FULLCORPCODE"}},
      {"entry 1 has no row",
       Kind::Demol,
       {},
       [&](const testkit::ReportContent& c, Entries& e) {
         // The file is a valid one with its columns but no rows. The code then counts as empty and
         // the run reports a mismatch, not an unreadable file.
         replaceFile(e, "TBCORPBASICINFO.cds", testkit::tableFileBytes(c.tables[0], {}));
       },
       {},
       "所选择的数据文件和数据库中的注册信息不相符，数据导入失败！",
       {"数据文件的企业代码: “”"}},
      {"the purge fails",
       Kind::Prop,
       {},
       {},
       {"create exception NO_DELETE 'refused'",
        "create trigger KEEP_PROJECTS for tbWYProjects before delete as begin exception NO_DELETE; end"},
       "删除数据库中已有数据出错，数据导入失败！",
       {"删除表 tbWYProjects 的数据时出错", "refused", "SQLCODE -836"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h(c.kind);
    testkit::ReportContent content = testkit::demoReportContent(c.kind);
    // Calling an empty std::function would throw, so both hooks are tested first. The order
    // counts: content must change before the files are built, and files can only be replaced
    // afterwards.
    if (c.content) c.content(content);
    Entries entries;
    for (const auto& [entry, rows] : content.rows)
      entries.push_back({tableFileName(c.kind, entry),
                         testkit::tableFileBytes(content.tables[static_cast<std::size_t>(entry - 1)], rows)});
    if (c.files) c.files(content, entries);
    for (const std::string& statement : c.sql) h.db.execute(statement);
    // Taken after the case's SQL, so a dropped column belongs to the state that the failed import
    // has to leave behind.
    const Snapshot before = h.snapshot();
    EXPECT_FALSE(h.import(testkit::buildReport(entries)));
    EXPECT_EQ(h.lastMessage(), c.message) << h.result.reason;
    // The failure handed back is the one the message tells.
    ASSERT_TRUE(h.result.failure);
    // The failure in the result must lead to the same text as the box, so a caller that reads only
    // the result learns the same kind of error.
    EXPECT_EQ(std::string(failurePrefix(*h.result.failure)) + std::string(kImportFailed), c.message);
    std::vector<std::string> words = c.detail;
    // The case's name decides which line is expected: "entry 1 has no row" starts with "entry 1"
    // and wants the line for nothing written. A new case that fails before the purge needs a name
    // that starts this way too.
    words.push_back(beforeWrites(c) ? "数据库中的数据未改动（出错时尚未写入任何数据）。"
                                    : "已回滚：数据库中的数据已恢复到导入前的状态。");
    EXPECT_EQ(h.missingFromDetail(words), "") << h.detailText();
    EXPECT_EQ(h.dialogs.boxes.back().detail.back(), words.back());  // the rollback's line comes last
    EXPECT_EQ(h.snapshot(), before);
    ASSERT_TRUE(fs::exists(h.workFolder()));
    EXPECT_TRUE(fs::is_empty(h.workFolder()));
    EXPECT_TRUE(h.dm.IBTransaction.active());  // rolled back, and kept
    // Rolled back: the copy holds nothing that was lost, and goes.
    EXPECT_FALSE(h.result.safetyCopy);
    // A run that fails before it makes a safety copy may never create the folder, so a missing
    // folder is as good as an empty one.
    EXPECT_TRUE(!fs::exists(h.run.safetyFolder) || fs::is_empty(h.run.safetyFolder));
  }
}

// A client killed during an import leaves its transaction on the server for a while: until it
// is cleared, the rows it deleted are held, and our no-wait delete fails at once.
TEST(AllOrNothing, RowsHeldByAnotherConnectionAreNamedAndARetryHelps) {
  Harness h(Kind::Prop);
  const testkit::ReportContent content = testkit::demoReportContent(Kind::Prop);
  const std::string table(tableName(Kind::Prop, 3));
  const Snapshot before = h.snapshot();
  {
    // The second connection lives only in this block, so it is closed before the database is
    // compared and the import tried again.
    db::Database other;
    other.open(h.db.path(), "SYSDBA", "x");
    db::Statement hold(other);
    hold.prepare("delete from " + table);
    // The delete is left uncommitted: its open transaction holds the rows of entry 3's table while
    // the import tries to delete them.
    hold.execute();
    EXPECT_FALSE(h.import(testkit::buildReportFile(content)));
    EXPECT_EQ(h.lastMessage(), "删除数据库中已有数据出错，数据导入失败！");
    EXPECT_EQ(h.missingFromDetail(
                  {"删除表 " + table + " 的数据时出错", "另一个连接", "再重新导入", "SQLCODE -913", "已回滚"}),
              "")
        << h.detailText();
    // Gives the rows back and releases them. A commit would lose them for good, and the comparison
    // with before would fail.
    other.transaction().rollback();
  }
  EXPECT_EQ(h.snapshot(), before);
  // The same report goes through once the rows are free, which is what the message advises the
  // user to do.
  EXPECT_TRUE(h.import(testkit::buildReportFile(content))) << h.detailText();
}

// Neither the program's folder nor the user's cache folder can hold the work folder: the detail
// names the folder and the system's reason.
TEST(BadReports, AWorkFolderThatCannotBeMadeIsNamed) {
  Harness h(Kind::Demol);
  // A plain file at this path keeps a folder of that name from being made, which pushes the import
  // on to the user's cache folder.
  testkit::writeBytes(h.workFolder(), "a file where the folder would be");
  // The user's cache folder: the test's own off Windows, the session's there.
  const std::string cacheWork =
      nativeFromPath(testkit::useUserCacheFolder(pathFromNative(h.db.folder() + "/cache")) / "OvindaleTemp");
  std::error_code ec;
  fs::remove_all(pathFromNative(cacheWork), ec);  // on Windows the session's: earlier imports may have made it
  // The parent must exist for the blocking file to be written. remove_all() before it clears a
  // folder that would stand where the file has to go.
  fs::create_directories(pathFromNative(cacheWork).parent_path());
  testkit::writeBytes(cacheWork, "here too");
  const Snapshot before = h.snapshot();
  const bool ok = h.import(testkit::buildReportFile(testkit::demoReportContent(Kind::Demol)));
  // Restored before the first EXPECT and with no ASSERT in between, so a failed check cannot leave
  // the cache setting changed for later tests.
  testkit::restoreUserCacheFolder();
  // Where the cache folder is the session's own, a file left here would keep later imports from
  // using their fallback folder.
  fs::remove(pathFromNative(cacheWork), ec);
#ifdef _WIN32
  const char* reason = "No such file or directory";  // the C runtime's text of ENOENT
#else
  // The work folder's path is a regular file, so a path below it fails with ENOTDIR off Windows.
  const char* reason = "Not a directory";
#endif
  EXPECT_FALSE(ok);
  EXPECT_EQ(h.lastMessage(), "写入工作文件夹出错，数据导入失败！");
  EXPECT_EQ(h.missingFromDetail({"不能写入工作目录", "工作目录: " + cacheWork + "（不存在，也不能创建）",
                                 "条目: " + std::string(tableFileName(Kind::Demol, 1)),
                                 "系统错误: " + std::string(reason) + "（errno "}),
            "")
      << h.detailText();
  EXPECT_EQ(h.snapshot(), before);
}

TEST(BadReports, EachGivesItsMessageAndTheDatabaseIsUntouched) {
  const Kind kind = Kind::Demol;
  testkit::ReportContent content = testkit::demoReportContent(kind);
  const std::string good = testkit::buildReportFile(content);
  std::vector<testkit::ReportEntry> entries;
  for (const auto& [entry, rows] : content.rows)
    entries.push_back({tableFileName(kind, entry),
                       testkit::tableFileBytes(content.tables[static_cast<std::size_t>(entry - 1)], rows)});
  // Works on a copy of the entries and puts the extra one first or last. The place matters for
  // duplicate names: junk at the front is overruled by the real table file that follows it.
  auto withExtra = [&](testkit::ReportEntry extra, bool front) {
    auto e = entries;
    if (front)
      e.insert(e.begin(), extra);
    else
      e.push_back(extra);
    return testkit::buildReport(e);
  };
  auto stored = entries;
  for (auto& e : stored) e.method = testkit::ZipMethod::Stored;
  const std::string storedZip = testkit::buildReport(stored);
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;                   // nullptr: imported
    std::vector<std::string> detail = {};  // words the detail holds
  };
  // The helpers that damage an archive count its entries from 0, the catalogue from 1:
  // withBadCrc(good, 3) spoils the fourth file, so the detail must name entry 4. This holds
  // because the report has its files from entry 1 on without a gap.
  const std::string entry4 = "条目: " + std::string(tableFileName(kind, 4));
  const std::string entry5 = "条目: " + std::string(tableFileName(kind, 5));
  const Case cases[] = {
      {"not a ZIP", "this is no archive", "数据文件已经损坏，数据导入失败！", {"不是ZIP压缩包"}},
      {"cut short", testkit::cutShort(good, good.size() / 2), "数据文件已经损坏，数据导入失败！", {"被截短"}},
      {"CRC mismatch", testkit::withBadCrc(good, 3), "数据文件已经损坏，数据导入失败！", {entry4, "CRC"}},
      {"encrypted entry",
       testkit::withEncryptedFlag(good, 2),
       "数据文件已经损坏，数据导入失败！",
       {"条目: " + std::string(tableFileName(kind, 3)), "加密"}},
      {"unsupported method",
       testkit::withMethod(storedZip, 4, 6),
       "数据文件已经损坏，数据导入失败！",
       {entry5, "压缩方法"}},
      {"a zero-byte report", "", "意外错误，数据导入失败！", {"数据文件中没有第 1 项的表文件 TBCORPBASICINFO.cds"}},
      {"another kind's report",
       testkit::buildReportFile(testkit::demoReportContent(Kind::Brok)),
       "意外错误，数据导入失败！",
       {"数据文件中没有第 1 项的表文件 TBCORPBASICINFO.cds"}},
      {"duplicate names: the later wins", withExtra({"TBPROJECTS.cds", "junk"}, true), nullptr},
      {"names with folders",
       withExtra({"data/sub\\TBSTAFFPICTURE.cds", testkit::tableFileBytes(content.tables[8], {})}, false), nullptr},
      {"names with ..", withExtra({"../../escaped.cds", "x"}, false), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h(kind);
    const Snapshot before = h.snapshot();
    // Counted once the harness has made its app folder. The count does not go into subfolders, so
    // what the import puts below app does not alter it.
    const auto parentBefore = std::distance(fs::directory_iterator(h.db.folder()), fs::directory_iterator());
    const bool ok = h.import(c.bytes);
    EXPECT_EQ(ok, c.message == nullptr) << h.result.reason;
    expectTheCheckAgrees(h, h.reportPath("K-report.dat"), ok);
    if (c.message) {
      EXPECT_EQ(h.lastMessage(), c.message);
      std::vector<std::string> words = c.detail;
      words.push_back("出错时尚未写入任何数据");
      // Only the messages about a damaged archive must give the report's path as well; the other
      // refusals are not checked for it.
      if (std::string_view(c.message).starts_with("数据文件已经损坏"))
        words.push_back("数据文件: " + h.reportPath("K-report.dat"));
      EXPECT_EQ(h.missingFromDetail(words), "") << h.detailText();
      EXPECT_EQ(h.snapshot(), before);
    }
    // nothing appears outside the work folder: beside the database are only what was there and the report
    EXPECT_EQ(std::distance(fs::directory_iterator(h.db.folder()), fs::directory_iterator()), parentBefore + 1);
    // From app/OvindaleTemp, "../../escaped.cds" would land right here, beside the database. The
    // next check looks one folder higher.
    EXPECT_FALSE(fs::exists(h.db.folder() + "/escaped.cds"));
    EXPECT_FALSE(fs::exists(fs::path(h.db.folder()).parent_path() / "escaped.cds"));
  }
}

}  // namespace
}  // namespace halvoris::test
