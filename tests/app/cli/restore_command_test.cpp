// `halvoris-cli restore`, through the built program.

#include "tests/app/cli/cli_fixture.h"

namespace halvoris::test {
namespace {

TEST_F(Cli, RestorePutsBackWhatAnImportReplaced) {
  auto db = demoDatabase(3);
  const auto before = snapshot(*db, 3);
  const ChangedReport changed = changedDemoReport(3);
  const std::string report = writeReport("P-report.dat", changed.bytes);
  ASSERT_EQ(cli({"import", "--kind", "3", "--db", db->path(), "--report", report, "--yes"}).exitCode, 0);
  ASSERT_NE(snapshot(*db, 3), before);
  const auto copies = filesIn(root_ + "/state/halvoris/safety");
  ASSERT_EQ(copies.size(), 1u);
  const std::string copy = copies[0].string();

  // Without --yes and a terminal the answer is No.
  const Outcome no = cli({"restore", "--kind", "3", "--db", db->path(), "--from", copy});
  EXPECT_EQ(no.exitCode, 1);
  EXPECT_TRUE(no.out.starts_with("警告: 注意：将把数据库恢复为安全副本中 ")) << no.out;
  EXPECT_TRUE(no.out.ends_with("是否恢复？\nn\n")) << no.out;
  EXPECT_EQ(detailProblem(no.err, {"安全副本: " + copy, "安全副本的时间: ", "表 tbPGProjects: "}), "");

  const Outcome yes = cli({"restore", "--kind", "3", "--db", db->path(), "--from", copy, "--yes"});
  EXPECT_EQ(yes.exitCode, 0) << yes.out << yes.err;
  EXPECT_TRUE(yes.out.ends_with("y\n信息: 数据恢复成功！\n")) << yes.out;
  EXPECT_EQ(detailProblem(yes.err, {"已恢复为安全副本 " + copy, "安全副本（恢复前数据库中的数据）: "}), "");
  auto restored = snapshot(*db, 3);
  // Generators never go back: those the import stepped stay where they are.
  for (auto& [name, lines] : restored)
    if (name.starts_with("generator ")) {
      EXPECT_GE(std::stoll(lines.at(0)), std::stoll(before.at(name).at(0))) << name;
      lines = before.at(name);
    }
  EXPECT_EQ(restored, before);
  EXPECT_EQ(filesIn(root_ + "/state/halvoris/safety").size(), 2u);  // the restore kept what it replaced

  // A report of the editions is no safety copy, whatever it is named.
  const Outcome notCopy = cli({"restore", "--kind", "3", "--db", db->path(), "--from", report, "--yes"});
  EXPECT_EQ(notCopy.exitCode, 1);
  EXPECT_EQ(notCopy.out, "信息: " + std::string(messages::kNotASafetyCopy) + "\n");
  EXPECT_EQ(detailProblem(notCopy.err, {"文件: " + report}), "");
  // A copy that is gone is said to be gone.
  const std::string gone = root_ + "/state/halvoris/safety/P-gone.fdb-20200101-000000.dat";
  const Outcome missing = cli({"restore", "--kind", "3", "--db", db->path(), "--from", gone, "--yes"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "信息: " + std::string(messages::kSafetyCopyMissing) + "\n");
  EXPECT_EQ(detailProblem(missing.err, {"文件: " + gone, "找不到这个文件"}), "");
  // A file the system cannot look at is there but cannot be read: here a link that leads to itself.
  const std::string loop = root_ + "/reports/P-loop.dat";
  fs::create_symlink(loop, loop);
  const Outcome unreadable = cli({"restore", "--kind", "3", "--db", db->path(), "--from", loop, "--yes"});
  EXPECT_EQ(unreadable.exitCode, 1);
  EXPECT_EQ(unreadable.out, "信息: " + std::string(messages::kNotASafetyCopy) + "\n");
  EXPECT_EQ(detailProblem(unreadable.err, {"文件: " + loop, "文件读不出"}), "");
  EXPECT_EQ(cli({"restore", "--kind", "3", "--db", db->path()}).exitCode, 2);  // --from is needed
}

}  // namespace
}  // namespace halvoris::test
