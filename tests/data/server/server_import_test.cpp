// The tool's own road through the server on 127.0.0.1: the connection check with the data
// module's login, and a whole import over "localhost:path".
#include <gtest/gtest.h>

#include <filesystem>

#include "common/formats.h"
#include "common/native_path.h"
#include "common/process_locale.h"
#include "data/connection_check.h"
#include "data/engine_detail.h"
#include "import/import_run.h"
#include "server_database.h"
#include "testkit/connection_check_parts.h"
#include "testkit/demo_report.h"
#include "testkit/firebird_fixture.h"
#include "testkit/old_server.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"

namespace halvoris {
namespace {

namespace fs = std::filesystem;

class Progress : public ImportProgress {
 public:
  void setMax(int) override {}
  void setPosition(int p) override { p_ = p; }
  int position() const override { return p_; }
  int p_ = 1;
};

class ServerRoad : public ::testing::Test, protected testkit::ConnectionCheckParts {
 protected:
  void SetUp() override {
    // Users keep their data in folders named in Chinese; the programs hand such names on as UTF-8.
    // Before the client library loads: it takes the locale's character set when it starts.
    setUpProcessLocale();
    if (!testkit::serverListening()) GTEST_SKIP() << "no Firebird server at " << testkit::serverPrefix();
    ApplyLocaleFormats();
    top = nativeFromPath(testkit::makeTempFolder("halvoris-srv-"));
    folder = top + "/" + testkit::nativeText("企业 数据");
    fs::create_directory(pathFromNative(folder));
    fs::permissions(pathFromNative(top), fs::perms::all);  // the server runs as user firebird
    fs::permissions(pathFromNative(folder), fs::perms::all);
    path = folder + "/corp.fdb";
    const db::DbLogin login = db::dbLoginFromEnvironment();
    db::createServerDemoDatabase(path, login, Kind::Prop);
  }
  void TearDown() override {
    dm.CloseDatabase();
    std::error_code ec;
    if (!top.empty()) fs::remove_all(top, ec);
  }

  std::string top, folder, path;
};

TEST_F(ServerRoad, TheLoginIsCheckedByTheServer) {
  edit.setText(testkit::serverPrefix() + path);
  EXPECT_TRUE(check.ConnectDatabase(Kind::Prop, kModeTest));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "成功连接到数据库。");

  const char* saved = std::getenv("ISC_PASSWORD");
  const std::string password = saved ? saved : "";
  testkit::setEnv("ISC_PASSWORD", db::dbLoginFromEnvironment().password + "-wrong");
  dialogs.boxes.clear();
  edit.setText(testkit::serverPrefix() + path);
  EXPECT_FALSE(check.ConnectDatabase(Kind::Prop, kModeTest));
  if (saved)
    testkit::setEnv("ISC_PASSWORD", password);
  else
    testkit::unsetEnv("ISC_PASSWORD");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "无法连接到数据库。");
  EXPECT_EQ(dialogs.boxes[0].missingFromDetail(
                {"数据库路径: " + utf8FromNative(testkit::serverPrefix() + path), "登录", "错误码 335544472"}),
            "")
      << dialogs.boxes[0].detailText();
  EXPECT_EQ(dialogs.boxes[0].detailText().find(db::dbLoginFromEnvironment().password), std::string::npos);
  // A server that took the legacy authentication only (the old-server client's Firebird 1.5) is
  // named so in the detail; no other is.
  const bool legacy = testkit::oldServerTakesOnlyLegacyAuth();
  EXPECT_EQ(dialogs.boxes[0].detailText().find(kLegacyAuthLine) != std::string::npos, legacy)
      << dialogs.boxes[0].detailText();
}

TEST_F(ServerRoad, AWholeReportImportsOverTheNetwork) {
  testkit::ReportContent content = testkit::demoReportContent(Kind::Prop);
  const std::string report = folder + "/W-report.dat";
  testkit::writeBytes(report, testkit::buildReportFile(content));
  edit.setText(testkit::serverPrefix() + path);
  ASSERT_TRUE(check.ConnectDatabase(Kind::Prop, kModeImport));
  std::optional<tablefile::TableFile> CDS_Dat;
  Progress progress;
  fs::create_directories(folder + "/app");
  ImportRun run{{dm.IBDatabase, *form.IBQTest, *form.IBQDB, CDS_Dat},
                dm.IBTransaction,
                dialogs,
                progress,
                folder + "/app/",
                {},
                folder + "/state/import.log"};
  run.safetyFolder = folder + "/state/safety";
  const RunResult ran = run.RunImport(Kind::Prop, report, check.DbCorpCode, DbSchemaVersion);
  EXPECT_TRUE(ran) << ran.reason;
  EXPECT_EQ(dialogs.boxes.back().text, "数据导入成功！");
  db::Statement count(dm.IBDatabase);
  count.prepare("select count(*) from tbWYProjects");
  count.execute();
  EXPECT_EQ(count.value(0).asInt(), static_cast<std::int64_t>(content.rows[4].size()));
}

}  // namespace
}  // namespace halvoris
