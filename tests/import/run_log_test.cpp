// The run log: one readable record per import, successful or not, and a file that stays small.
#include "import/run_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/sha256.h"
#include "data/client/login.h"
#include "harness.h"
#include "testkit/old_server.h"
#include "testkit/report_builder.h"

namespace halvoris::test {
namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The lines of `text` that are missing from `log` ("" when none is).
std::string missingLines(const std::string& log, const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (log.find(l) == std::string::npos) return l;
  return {};
}

TEST(RunLog, RecordsASuccessAndThenAFailure) {
  Harness h(Kind::Prop);
  testkit::ReportContent content = testkit::demoReportContent(Kind::Prop);
  const std::string bytes = testkit::buildReportFile(content);
  ASSERT_TRUE(h.import(bytes, "W-good.dat")) << h.detailText();

  // The same report with a key that entry 2 cannot take in its third row.
  testkit::TableDef& t = content.tables[1];
  const auto key = static_cast<std::size_t>(t.columnIndex(std::string(keyField(Kind::Prop, 2))));
  content.rows[2].at(2)[key] = Value::text("abc");
  t.columns[key].type = testkit::ColumnType::VarChar;
  t.columns[key].length = 10;
  for (std::size_t r = 0; r < 2; ++r) content.rows[2][r][key] = Value::text(std::to_string(r + 1));
  const std::string badBytes = testkit::buildReportFile(content);
  EXPECT_FALSE(h.import(badBytes, "W-bad.dat"));

  const std::string log = readAll(h.run.logPath);
  const std::size_t second = log.find("\n" + std::string(kRecordMark));
  ASSERT_NE(second, std::string::npos) << log;
  const std::string good = log.substr(0, second + 1), bad = log.substr(second + 1);
  Sha256 sha;
  sha.update(bytes);
  const std::string table1(tableName(Kind::Prop, 1));
  EXPECT_EQ(
      missingLines(good, {std::string(kRecordMark) + "导入 ", " 成功\n", "企业类型: 2 物业企业\n",
                          "数据库: " + h.db.path() + "\n",
                          "数据文件: " + h.reportPath("W-good.dat") + "（" + std::to_string(bytes.size()) + " 字节）\n",
                          "SHA-256: " + sha.hexDigest() + "\n", "表 " + table1 + ": 读出 1 行，插入 1 行\n",
                          "结果: 数据导入成功！\n"}),
      "")
      << good;
  // A success's detail names the safety copy, nothing else.
  EXPECT_EQ(missingLines(good, {"详细信息: 安全副本（导入前数据库中的数据）: ", "详细信息: 安全副本大小: ",
                                "详细信息: 安全副本 SHA-256: "}),
            "")
      << good;
  Sha256 badSha;
  badSha.update(badBytes);
  EXPECT_EQ(
      missingLines(bad, {" 失败\n", "数据文件: " + h.reportPath("W-bad.dat"), "SHA-256: " + badSha.hexDigest() + "\n",
                         "表 " + table1 + ": 读出 1 行，插入 1 行\n", "结果: 插入数据出错，数据导入失败！\n",
                         "详细信息: 表: " + std::string(tableName(Kind::Prop, 2)) + "（第 2 项",
                         "详细信息: 行: 表文件中现有数据的第 3 行\n", "详细信息: 已回滚"}),
      "")
      << bad;
  // The password of the login is never written.
  EXPECT_EQ(log.find(db::dbLoginFromEnvironment().password), std::string::npos);
}

// The record names the server and, per table, how its rows went: the road that server allows
// (Firebird 3 here; through the old-server client, the server it stands in for).
TEST(RunLog, NamesTheServerAndEachTablesRoad) {
  Harness h(Kind::Dev);
  ASSERT_TRUE(h.import(testkit::buildReportFile(testkit::demoReportContent(Kind::Dev)))) << h.detailText();
  const std::string p = testkit::oldServerProfile();
  const std::string server = p == "fb21"   ? "Firebird 2.1（LI-V2.1.7.18553 Firebird 2.1）"
                             : p == "fb20" ? "Firebird 2.0（LI-V2.0.7.13318 Firebird 2.0）"
                             : p == "fb15" ? "Firebird 1.5（LI-V1.5.6.5026 Firebird 1.5）"
                                           : "Firebird 3.0（LI-V3.0";
  // A keyed table of three rows, which go to one block where the server takes blocks; before 2.5
  // the block returns nothing and the generator is read after it.
  const std::string road = p == "fb21" ? "每块至多 3 行（EXECUTE BLOCK，生成器在块内用 MAXVALUE 推进，块后读生成器）"
                           : p == "fb20" ? "每块至多 3 行（EXECUTE BLOCK，生成器在块内用 CASE 推进，块后读生成器）"
                           : p == "fb15" ? "逐行，生成器的步长在本地算出，只在表尾（及键值为空的行之前）一次推进到位"
                                         : "每块至多 3 行（EXECUTE BLOCK，生成器在块内用 MAXVALUE 推进）";
  const std::string log = readAll(h.run.logPath);
  EXPECT_EQ(missingLines(log, {"服务器: " + server,
                               "表 TB_BAD_RECORD: 读出 3 行，插入 3 行\n表 TB_BAD_RECORD 的写法: " + road + "\n"}),
            "")
      << log;
}

TEST(RunLog, AnUnwritableLogNeverFailsTheImport) {
  Harness h(Kind::Demol);
  h.run.logPath = h.db.path() + "/import.log";  // under a file: no folder can be made there
  EXPECT_TRUE(h.import(testkit::buildReportFile(testkit::demoReportContent(Kind::Demol)))) << h.detailText();
  EXPECT_EQ(h.lastMessage(), "数据导入成功！");
}

TEST(RunLog, KeepsTheNewestRecordsUnderItsLimit) {
  const fs::path folder = fs::temp_directory_path() / ("halvoris-runlog-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  const std::string path = (folder / "sub" / "import.log").string();
  const std::uintmax_t limit = 4000;
  RunRecord r;
  r.kind = 1;
  r.kindCaption = "开发企业";
  r.detail = {"一行原因", std::string(300, 'x')};
  for (int i = 1; i <= 40; ++i) {
    r.report = "/数据/K" + std::to_string(i) + ".dat";
    ASSERT_TRUE(appendRunRecord(path, r, limit)) << i;
    const std::string log = readAll(path);
    ASSERT_LE(log.size(), limit) << i;
    ASSERT_TRUE(log.starts_with(kRecordMark)) << i;  // only whole records are kept
    ASSERT_NE(log.find(r.report + "\n"), std::string::npos) << i;
  }
  const std::string log = readAll(path);
  EXPECT_EQ(log.find("/数据/K1.dat\n"), std::string::npos);  // the oldest went first
  EXPECT_NE(log.find("/数据/K39.dat\n"), std::string::npos);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace halvoris::test
