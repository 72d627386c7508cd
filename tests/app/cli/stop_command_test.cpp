// An import or a restore stopped by a signal, at chosen moments, through the built program:
// embedded and through the server. The moment is picked with the run's test pause
// (HALVORIS_TEST_PAUSE_AT), never with a sleep.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "testkit/write_faults.h"
#include "tests/app/cli/cli_fixture.h"

namespace halvoris::test {
namespace {

constexpr const char* kCancelled = "信息: 数据导入已取消，数据库中的数据未改动。\n";
constexpr const char* kRestoreCancelled = "信息: 数据恢复已取消，数据库中的数据未改动。\n";

using Snapshot = std::map<std::string, std::vector<std::string>>;

// The tables that differ between two snapshots ("" when none). Generators are not undone by a
// rollback and only ever go up: one that went up counts as unchanged.
std::string differences(const Snapshot& now, const Snapshot& before) {
  std::string out;
  for (const auto& [name, lines] : before) {
    const auto it = now.find(name);
    if (it == now.end()) {
      out += name + " gone; ";
    } else if (name.starts_with("generator ")) {
      if (std::stoll(it->second.at(0)) < std::stoll(lines.at(0))) out += name + " went down; ";
    } else if (it->second != lines) {
      out += name + "; ";
    }
  }
  return out;
}

class StopFixture : public Cli {
 protected:
  std::string err() const { return readFile(root_ + "/stderr"); }

  // Waits until the program says it stands at `step` (false after half a minute, or once it ended).
  bool pausedAt(pid_t pid, const std::string& step) const {
    const std::string line = "halvoris-test: paused at " + step + "\n";
    for (int i = 0; i < 3000; ++i) {
      if (err().find(line) != std::string::npos) return true;
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Runs the command until `step`, sends `signals` there, and gives how it ended; the test
  // pause's own line is taken out of standard error.
  Outcome stopAt(const std::vector<std::string>& args, const std::string& step, std::vector<int> signals,
                 Env env = {}) {
    env.push_back({"HALVORIS_TEST_PAUSE_AT", step});
    const pid_t pid = start(args, env);
    if (!pausedAt(pid, step)) {
      ::kill(pid, SIGKILL);
      Outcome o = finish(pid);
      ADD_FAILURE() << "never paused at " << step << "\n" << o.out << o.err;
      return o;
    }
    for (int s : signals) ::kill(pid, s);
    Outcome o = finish(pid);
    o.err = replaced(o.err, {{"halvoris-test: paused at " + step + "\n", ""}});
    return o;
  }

  std::size_t safetyCopies() const { return filesIn(root_ + "/state/halvoris/safety").size(); }

  std::unique_ptr<testkit::TempDatabase> database(testkit::Road road, int kind) {
    auto db = std::make_unique<testkit::TempDatabase>(3, road);
    std::string script;
    for (const std::string& s : testkit::demoDatabaseStatements(*Kind::fromNumber(kind))) script += s + ";\n";
    db->run(script);
    return db;
  }
};

// ---------------------------------------------------------------------------------------------
// A signal at each step of an import: before the commit it is a cancel (rolled back, the work
// folder emptied, 128 + the signal's number); after it the success stands.

struct StopCase {
  const char* name;
  const char* step;
  std::vector<int> signals;
  int exitCode;
  std::vector<std::string> detail;  // words of the detail (the cancel's cause and step)
  std::size_t copies;               // safety copies afterwards
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

void checkImportStop(const StopCase& c, const testkit::TempDatabase& db, const Outcome& o, const Snapshot& before,
                     const ChangedReport& changed, const std::string& workFolder, std::size_t copies) {
  if (c.exitCode == 0) {
    EXPECT_EQ(o.out, std::string(kConfirm) + "y\n" + kImported) << o.err;
    EXPECT_EQ(rowCount(db, changed.table), 1u);
    EXPECT_FALSE(fs::exists(workFolder));
  } else {
    EXPECT_EQ(o.out, std::string(kConfirm) + "y\n" + kCancelled) << o.err;
    EXPECT_EQ(differences(snapshot(db, 1), before), "");
    EXPECT_TRUE(!fs::exists(workFolder) || fs::is_empty(workFolder));
  }
  EXPECT_EQ(o.exitCode, c.exitCode) << o.out << o.err;
  EXPECT_EQ(detailProblem(o.err, c.detail), "");
  EXPECT_EQ(copies, c.copies);
}

// A run stopped before its commit is rolled back on a live attachment: its safety copy goes with it.
const std::vector<StopCase> kImportStops{
    {"BeforeTheSafetyCopy", "unpacked", {SIGINT}, 130, {"SIGINT（Ctrl-C）", "停止时的步骤: 解压数据文件", "未改动"}, 0},
    {"BeforeThePurge", "saved", {SIGTERM}, 143, {"SIGTERM", "保存数据库中已有的数据", "未改动"}, 0},
    {"AfterThePurge", "purged", {SIGHUP}, 129, {"SIGHUP", "已回滚"}, 0},
    {"DuringTheCopy", "table-3", {SIGINT}, 130, {"SIGINT", "停止时的步骤: 复制第 3 项 ", "已回滚"}, 0},
    {"ASecondCtrlCWaitsForTheRollback", "table-3", {SIGINT, SIGINT, SIGINT}, 130, {"SIGINT", "已回滚"}, 0},
    {"JustBeforeTheCommit", "commit", {SIGTERM}, 143, {"SIGTERM", "已回滚"}, 0},
    {"AfterTheCommit", "committed", {SIGINT}, 0, {"安全副本"}, 1},
};

class CliImportStop : public StopFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CliImportStop, EndsAsBeforeOrComplete) {
  const StopCase& c = GetParam();
  auto db = database(testkit::Road::Embedded, 1);
  const ChangedReport changed = changedDemoReport(1);
  const std::string report = writeReport("K-report.dat", changed.bytes);
  const auto before = snapshot(*db, 1);
  const Outcome o =
      stopAt({"import", "--kind", "1", "--db", db->path(), "--report", report, "--yes"}, c.step, c.signals);
  checkImportStop(c, *db, o, before, changed, workFolder(), safetyCopies());
  // Ready for the next try.
  EXPECT_EQ(cli({"import", "--kind", "1", "--db", db->path(), "--report", report, "--yes"}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, CliImportStop, ::testing::ValuesIn(kImportStops),
                         [](const auto& info) { return std::string(info.param.name); });

// The same through the server: the client library's own handling of the signals must not take
// the attachment away before the rollback.
class CliServerStop : public StopFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CliServerStop, EndsAsBeforeOrComplete) {
  if (!testkit::serverListening()) GTEST_SKIP() << "no server at " << testkit::serverPrefix();
  const StopCase& c = GetParam();
  auto db = database(testkit::Road::Server, 1);
  const ChangedReport changed = changedDemoReport(1);
  const std::string report = writeReport("K-report.dat", changed.bytes);
  const auto before = snapshot(*db, 1);
  const Env env{{"HALVORIS_TEST_SERVER", testkit::serverPrefix().substr(0, testkit::serverPrefix().size() - 1)}};
  const Outcome o =
      stopAt({"import", "--kind", "1", "--db", db->path(), "--report", report, "--yes"}, c.step, c.signals, env);
  checkImportStop(c, *db, o, before, changed, workFolder(), safetyCopies());
}

// The cases of kImportStops named.
std::vector<StopCase> importStops(const std::vector<std::string>& names) {
  std::vector<StopCase> picked;
  for (const std::string& name : names) {
    const auto it =
        std::find_if(kImportStops.begin(), kImportStops.end(), [&](const StopCase& c) { return c.name == name; });
    if (it == kImportStops.end()) throw std::invalid_argument("no import stop named " + name);
    picked.push_back(*it);
  }
  return picked;
}

INSTANTIATE_TEST_SUITE_P(Steps, CliServerStop,
                         ::testing::ValuesIn(importStops({"AfterThePurge", "DuringTheCopy", "JustBeforeTheCommit",
                                                          "AfterTheCommit"})),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A restore is cancelled the same way; after its commit it stands.

TEST_F(StopFixture, ARestoreIsCancelledBeforeItsCommitAndStandsAfterIt) {
  auto db = database(testkit::Road::Embedded, 3);
  const auto original = snapshot(*db, 3);
  const std::string report = writeReport("P-report.dat", changedDemoReport(3).bytes);
  ASSERT_EQ(cli({"import", "--kind", "3", "--db", db->path(), "--report", report, "--yes"}).exitCode, 0);
  const auto imported = snapshot(*db, 3);
  const std::string copy = filesIn(root_ + "/state/halvoris/safety").at(0).string();
  const std::vector<std::string> restore{"restore", "--kind", "3", "--db", db->path(), "--from", copy, "--yes"};

  for (const char* step : {"saved", "table-1", "commit"}) {
    SCOPED_TRACE(step);
    const Outcome o = stopAt(restore, step, {SIGTERM});
    EXPECT_EQ(o.exitCode, 143) << o.out << o.err;
    EXPECT_TRUE(o.out.ends_with(std::string("y\n") + kRestoreCancelled)) << o.out;
    EXPECT_EQ(detailProblem(o.err, {"SIGTERM"}), "");
    EXPECT_EQ(differences(snapshot(*db, 3), imported), "");
    EXPECT_TRUE(fs::exists(copy));  // the copy it restores from stays
  }
  const Outcome late = stopAt(restore, "committed", {SIGINT});
  EXPECT_EQ(late.exitCode, 0) << late.out << late.err;
  EXPECT_TRUE(late.out.ends_with("y\n信息: 数据恢复成功！\n")) << late.out;
  EXPECT_EQ(differences(snapshot(*db, 3), original), "");
}

// ---------------------------------------------------------------------------------------------
// A rollback that does not return: after the bound the program says so and ends; the engine
// discards the transaction, and the database is as before.

TEST_F(StopFixture, ARollbackThatHangsEndsTheProcessAfterItsBound) {
  auto db = database(testkit::Road::Embedded, 1);
  const ChangedReport changed = changedDemoReport(1);
  const std::string report = writeReport("K-report.dat", changed.bytes);
  const auto before = snapshot(*db, 1);
  const auto started = std::chrono::steady_clock::now();
  const Outcome o = stopAt({"import", "--kind", "1", "--db", db->path(), "--report", report, "--yes"}, "table-3",
                           {SIGINT}, {{"HALVORIS_TEST_HANG_ROLLBACK", "1"}, {"HALVORIS_TEST_ENGINE_LIMIT", "2"}});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(o.exitCode, 130) << o.out << o.err;
  EXPECT_NE(o.out.find("数据库引擎没有在限定的时间内完成回滚"), std::string::npos) << o.out;
  EXPECT_EQ(detailProblem(o.err, {"2 秒", "未提交的更改由数据库引擎"}), "");
  EXPECT_EQ(differences(snapshot(*db, 1), before), "");
}

// ---------------------------------------------------------------------------------------------
// The attachment taken away under a running import (as a server's shutdown or a lost network
// does): the engine discards the transaction, and the detail says so instead of a failed rollback.

// Through the server, where another connection can take it away.
using CliServerStopAttachment = StopFixture;

TEST_F(CliServerStopAttachment, ALostAttachmentSaysTheEngineDiscardedTheChanges) {
  if (!testkit::serverListening()) GTEST_SKIP() << "no server at " << testkit::serverPrefix();
  // Whether the database can be reached again for the look: where it cannot, the copy stays,
  // and no restore is asked for, as the engine has discarded the work for sure.
  for (const bool reachable : {true, false}) {
    SCOPED_TRACE(reachable ? "the look attaches" : "the look cannot attach");
    auto db = database(testkit::Road::Server, 1);
    const ChangedReport changed = changedDemoReport(1);
    const std::string report = writeReport("K-report.dat", changed.bytes);
    const auto before = snapshot(*db, 1);
    const std::string resume = root_ + "/resume";
    fs::remove(resume);
    const Env env{{"HALVORIS_TEST_PAUSE_AT", "table-3"}, {"HALVORIS_TEST_RESUME_FILE", resume}};
    const pid_t pid = start({"import", "--kind", "1", "--db", db->path(), "--report", report, "--yes"}, env);
    ASSERT_TRUE(pausedAt(pid, "table-3"));
    db->execute("delete from mon$attachments where mon$attachment_id <> current_connection");
    const fs::path file = db->folder() + "/test.fdb", away = db->folder() + "/test.fdb.away";
    if (!reachable) fs::rename(file, away);
    testkit::writeBytes(resume, "");
    const Outcome o = finish(pid);
    if (!reachable) fs::rename(away, file);
    EXPECT_EQ(o.exitCode, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("数据导入失败！"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("数据库引擎已丢弃未提交的更改"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("回滚失败"), std::string::npos) << o.err;
    if (!reachable) {
      const std::string err = replaced(o.err, {{"halvoris-test: paused at table-3\n", ""}});
      EXPECT_EQ(detailProblem(err, {"无法重新连接数据库核对", "安全副本已保留: "}), "");
      EXPECT_EQ(o.err.find("请用安全副本"), std::string::npos) << o.err;
      EXPECT_EQ(o.err.find("不能确定"), std::string::npos) << o.err;
    }
    EXPECT_EQ(differences(snapshot(*db, 1), before), "");
  }
}

// ---------------------------------------------------------------------------------------------
// The database file's writes fail from the commit on (armed at the pause just before it): a
// lasting or a passing I/O error or full disk. Whatever the program says must be what the
// database then holds: complete is a success, as before is a failure that says nothing changed,
// and neither names the tables and the restore command. Never an abort.

struct CommitFaultCase {
  const char* name;
  int error;
  long long times;  // 0: lasting
};

void PrintTo(const CommitFaultCase& c, std::ostream* os) { *os << c.name; }

class CliCommitFault : public StopFixture, public ::testing::WithParamInterface<CommitFaultCase> {};

TEST_P(CliCommitFault, TheOutcomeSaidIsTheDatabasesState) {
  if (testkit::writeFaultsLibrary().empty()) GTEST_SKIP() << "no preloadable write faults here";
  const CommitFaultCase& c = GetParam();
  auto db = database(testkit::Road::Embedded, 1);
  const ChangedReport changed = changedDemoReport(1);
  const std::string report = writeReport("K-report.dat", changed.bytes);
  const auto before = snapshot(*db, 1);
  const std::string arm = root_ + "/arm", faults = root_ + "/faults";
  Env env{{"HALVORIS_TEST_PAUSE_AT", "commit"}, {"HALVORIS_TEST_RESUME_FILE", arm}, {"HALVORIS_FAULT_ARM", arm}};
  for (const auto& v : testkit::writeFaultEnv(
           {.path = db->path(), .name = "", .error = c.error, .after = 0, .times = c.times, .report = faults}))
    env.push_back(v);
  const pid_t pid = start({"import", "--kind", "1", "--db", db->path(), "--report", report, "--yes"}, env);
  ASSERT_TRUE(pausedAt(pid, "commit"));
  testkit::writeBytes(arm, "");
  const Outcome o = finish(pid);
  fs::remove(arm);
  SCOPED_TRACE(o.out + o.err);
  // The engine's writes were met: otherwise the import simply succeeds and nothing is tried.
  const std::vector<std::string> failed = testkit::reportedFaults(faults);
  ASSERT_FALSE(failed.empty()) << "no write to " << db->path() << " was made to fail";
  if (c.times > 0) {
    EXPECT_EQ(failed.size(), static_cast<std::size_t>(c.times));
  }
  for (const std::string& line : failed)
    EXPECT_NE(line.find(" " + std::to_string(c.error) + " " + db->path()), std::string::npos) << line;
  EXPECT_TRUE(o.exitCode == 0 || o.exitCode == 1) << o.exitCode;
  EXPECT_EQ(o.err.find("terminate called"), std::string::npos);
  // Once the fault is gone the engine's recovery leaves the database as before or complete.
  const auto now = snapshot(*db, 1);
  const bool asBefore = differences(now, before).empty(), complete = rowCount(*db, changed.table) == 1u;
  EXPECT_TRUE(asBefore || complete);
  if (o.exitCode == 0) {
    EXPECT_TRUE(o.out.ends_with(kImported));
    EXPECT_TRUE(complete);
  } else if (o.err.find("无法重新连接数据库核对") != std::string::npos ||
             o.err.find("既不是导入前的状态") != std::string::npos) {
    // Not known, or neither: the way back is given.
    EXPECT_NE(o.err.find("恢复命令: halvoris-cli restore --kind 1 --db "), std::string::npos);
  } else {
    EXPECT_TRUE(asBefore);
    EXPECT_TRUE(o.err.find("各表的数据与导入前相同") != std::string::npos || o.err.find("已回滚") != std::string::npos);
  }
  // A failed rollback is never the last word: a look follows it.
  if (o.err.find("回滚失败") != std::string::npos) {
    EXPECT_NE(o.err.find("重新连接数据库"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, CliCommitFault,
                         ::testing::Values(CommitFaultCase{"LastingIoError", EIO, 0},
                                           CommitFaultCase{"PassingIoError", EIO, 1},
                                           CommitFaultCase{"LastingFullDisk", ENOSPC, 0},
                                           CommitFaultCase{"PassingFullDisk", ENOSPC, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A commit that went through but whose answer was lost: the fresh look finds the import complete
// and says it succeeded. Where another hand changed a table meanwhile, the look finds neither
// state, names the table and gives the restore command.

TEST_F(StopFixture, ALookAfterACommitErrorFindsTheImportComplete) {
  auto db = database(testkit::Road::Embedded, 1);
  const ChangedReport changed = changedDemoReport(1);
  const std::string report = writeReport("K-report.dat", changed.bytes);
  const Outcome o = cli({"import", "--kind", "1", "--db", db->path(), "--report", report, "--yes"},
                        {{"HALVORIS_TEST_FAIL_COMMIT", "1"}});
  EXPECT_EQ(o.exitCode, 0) << o.out << o.err;
  EXPECT_TRUE(o.out.ends_with(kImported)) << o.out;
  EXPECT_EQ(detailProblem(o.err, {"提交时数据库报告了错误: ", "各表的数据与写入的数据一致，导入已完成。"}), "");
  // The committed run's copy is told with its fingerprint, as after any success.
  EXPECT_TRUE(std::regex_search(o.err, std::regex("安全副本 SHA-256: [0-9a-f]{64}\n"))) << o.err;
  EXPECT_EQ(rowCount(*db, changed.table), 1u);
}

using CliServerStopLook = StopFixture;

TEST_F(CliServerStopLook, ATableChangedByAnotherHandIsNamedWithTheWayBack) {
  if (!testkit::serverListening()) GTEST_SKIP() << "no server at " << testkit::serverPrefix();
  auto db = database(testkit::Road::Server, 1);
  const ChangedReport changed = changedDemoReport(1);
  const std::string report = writeReport("K-report.dat", changed.bytes);
  const std::string resume = root_ + "/resume";
  const Env env{{"HALVORIS_TEST_PAUSE_AT", "committed"},
                {"HALVORIS_TEST_RESUME_FILE", resume},
                {"HALVORIS_TEST_FAIL_COMMIT", "1"}};
  const pid_t pid = start({"import", "--kind", "1", "--db", db->path(), "--report", report, "--yes"}, env);
  ASSERT_TRUE(pausedAt(pid, "committed"));
  db->execute("delete from " + changed.table);
  testkit::writeBytes(resume, "");
  const Outcome o = finish(pid);
  EXPECT_EQ(o.exitCode, 1) << o.out << o.err;
  EXPECT_TRUE(o.out.ends_with("信息: 意外错误，数据导入失败！\n")) << o.out;
  EXPECT_NE(o.err.find("也不是写入后的状态: " + changed.table), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("恢复命令: halvoris-cli restore --kind 1 --db '" + db->path() + "' --from '"), std::string::npos)
      << o.err;
}

// ---------------------------------------------------------------------------------------------
// Ctrl-C while the question waits for its answer: no run is going, nothing to undo, and the
// program ends at once as a signal would have ended it.

TEST_F(StopFixture, ACtrlCAtTheQuestionEndsTheProgramAtOnce) {
  auto db = database(testkit::Road::Embedded, 1);
  const std::string report = writeReport("K-report.dat", changedDemoReport(1).bytes);
  const auto before = snapshot(*db, 1);
  Terminal terminal;
  const pid_t pid = start({"import", "--kind", "1", "--db", db->path(), "--report", report}, {}, &terminal);
  bool asked = false;
  std::string shown;
  for (int i = 0; i < 3000 && !asked; ++i) {
    shown += terminal.screen();
    asked = readFile(root_ + "/stdout").find("是否导入？") != std::string::npos;
    if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(asked) << shown;
  ::kill(pid, SIGINT);
  // A signal taken but not acted on would leave the question waiting for ever.
  int status = 0;
  for (int i = 0; i < 2000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool ended = ::kill(pid, 0) != 0;
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "still waiting after Ctrl-C";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
  EXPECT_EQ(differences(snapshot(*db, 1), before), "");
}

}  // namespace
}  // namespace halvoris::test
