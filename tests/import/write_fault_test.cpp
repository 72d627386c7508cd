// Imports and restores whose own files meet a full or failing disk (writes made to fail in this
// process, after a chosen number of bytes, for good or a few times only): each ends in its own
// message with the system's error, the database as before, nothing half-written left, and the next
// run works.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/native_path.h"
#include "harness.h"
#include "import/restore_run.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"
#include "testkit/write_faults.h"

namespace halvoris::test {
namespace {

namespace fs = std::filesystem;
using testkit::ArmedWriteFault;
using testkit::WriteFault;

// One row of the parameter table. All three values go unchanged into the WriteFault that fault()
// builds, so a row means the same in every test.
struct FaultCase {
  int error;
  long long after;  // bytes written before the fault
  long long times;  // 0: lasting
};
// googletest finds this by argument-dependent lookup and uses it to print the parameter. Every
// error but ENOSPC prints as EIO, so a third error number needs its own branch here and in
// caseName.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << (c.error == ENOSPC ? "ENOSPC" : "EIO") << " after " << c.after << (c.times ? " passing" : " lasting");
}
// Suffix of the test's name: {ENOSPC, 3000, 1} becomes NoSpaceAfter3000Passing. googletest wants
// these unique and made of letters, digits and underscores. Two rows that differ only in a nonzero
// count of times would collide.
std::string caseName(const ::testing::TestParamInfo<FaultCase>& info) {
  return std::string(info.param.error == ENOSPC ? "NoSpace" : "IoError") + "After" + std::to_string(info.param.after) +
         (info.param.times ? "Passing" : "Lasting");
}
// Zero bytes fails the very first write; 3000 lets a file begin, so that there is something
// half-written to clean up. The last two rows fail once and then let writes through, and the run
// must still fail.
const auto kFaults = ::testing::Values(FaultCase{ENOSPC, 0, 0}, FaultCase{ENOSPC, 3000, 0}, FaultCase{EIO, 0, 0},
                                       FaultCase{EIO, 3000, 0}, FaultCase{ENOSPC, 3000, 1}, FaultCase{EIO, 0, 1});

std::string systemError(int error) {
  return "系统错误: " + std::generic_category().message(error) + "（errno " + std::to_string(error) + "）";
}

// Subfolders are listed too, by name, but not entered. A folder that is missing or cannot be read
// also gives an empty list, since errors end the loop instead of throwing.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(pathFromNative(folder), ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

class WriteFaultsMet : public ::testing::TestWithParam<FaultCase> {
 protected:
  // Without the library no write would fail and the imports would succeed, so the tests are
  // skipped rather than failed.
  void SetUp() override {
    if (!testkit::writeFaultsAvailable()) GTEST_SKIP() << "the write-fault library is not preloaded";
  }
  WriteFault fault(const std::string& path) const {
    return {.path = path, .name = "", .error = GetParam().error, .after = GetParam().after, .times = GetParam().times};
  }
};

TEST_P(WriteFaultsMet, UnpackingIsTheWorkFoldersFaultAndLeavesNothing) {
  Harness h(Kind::Dev);
  const std::string report = testkit::buildReportFile(testkit::demoReportContent(Kind::Dev));
  const Snapshot before = h.snapshot();
  {
    ArmedWriteFault armed(fault(h.workFolder()));
    EXPECT_FALSE(h.import(report));
    // Shows that the planned fault was really hit and the import did not fail for another reason.
    // A lasting fault may be hit more than once, hence no exact count.
    EXPECT_GE(armed.met(), 1);
  }
  EXPECT_EQ(h.lastMessage(), "写入工作文件夹出错，数据导入失败！") << h.detailText();
  EXPECT_EQ(h.missingFromDetail({"条目: ", "不能写入工作目录", systemError(GetParam().error),
                                 "工作目录: " + h.workFolder(), "数据库中的数据"}),
            "")
      << h.detailText();
  EXPECT_EQ(h.snapshot(), before);
  EXPECT_EQ(filesIn(h.workFolder()), std::vector<std::string>{});
  EXPECT_EQ(filesIn(h.run.safetyFolder), std::vector<std::string>{});  // it stopped before the copy

  // The same harness runs again once the armed fault's block has ended, so the failed run may
  // leave nothing that hinders the next.
  EXPECT_TRUE(h.import(report)) << h.detailText();
  EXPECT_EQ(h.lastMessage(), "数据导入成功！");
}

// Here unpacking has already succeeded when the fault comes, so the work folder has to be emptied
// as well as the safety folder.
TEST_P(WriteFaultsMet, ASafetyCopyThatCannotBeWrittenLeavesNoHalfOfIt) {
  Harness h(Kind::Dev);
  const std::string report = testkit::buildReportFile(testkit::demoReportContent(Kind::Dev));
  const Snapshot before = h.snapshot();
  {
    ArmedWriteFault armed(fault(h.run.safetyFolder));
    EXPECT_FALSE(h.import(report));
    EXPECT_GE(armed.met(), 1);
  }
  EXPECT_EQ(h.lastMessage(), "保存数据库原有数据出错，数据导入失败！") << h.detailText();
  EXPECT_EQ(h.missingFromDetail({"保存安全副本失败: ", std::generic_category().message(GetParam().error),
                                 "数据库中的数据未被删除。", "出错时尚未写入任何数据"}),
            "")
      << h.detailText();
  EXPECT_EQ(h.snapshot(), before);
  EXPECT_EQ(filesIn(h.run.safetyFolder), std::vector<std::string>{});
  EXPECT_EQ(filesIn(h.workFolder()), std::vector<std::string>{});

  EXPECT_TRUE(h.import(report)) << h.detailText();
  // Exactly one: the good run's own copy, with none from the failed run beside it.
  EXPECT_EQ(filesIn(h.run.safetyFolder).size(), 1u);
}

TEST_P(WriteFaultsMet, ARestoreMeetsThemAsAnImportDoes) {
  Harness h(Kind::Prop);
  ASSERT_TRUE(h.import(testkit::buildReportFile(testkit::demoReportContent(Kind::Prop)))) << h.detailText();
  const std::string copy = h.result.safetyCopy->path;
  // Taken after the import, because the imported data is what a failed restore must keep.
  const Snapshot before = h.snapshot();
  for (const std::string& folder : {h.workFolder(), h.run.safetyFolder}) {
    SCOPED_TRACE(folder);
    // Each round gets a fresh run and connects before the fault is armed, so only the restore
    // itself can meet it.
    RestoreRun restore = h.restoreRun();
    ASSERT_TRUE(h.connect());
    {
      ArmedWriteFault armed(fault(folder));
      EXPECT_FALSE(restore.RunRestore(Kind::Prop, copy, h.check.DbCorpCode, DbSchemaVersion));
      EXPECT_GE(armed.met(), 1);
    }
    EXPECT_EQ(h.lastMessage(), folder == h.workFolder() ? "写入工作文件夹出错，数据恢复失败！"
                                                        : "保存数据库原有数据出错，数据恢复失败！")
        << h.detailText();
    EXPECT_EQ(h.snapshot(), before);
    EXPECT_EQ(filesIn(h.workFolder()), std::vector<std::string>{});
    // Only the copy restored from is left.
    EXPECT_EQ(filesIn(h.run.safetyFolder), std::vector<std::string>{fs::path(copy).filename().string()});
  }
  RestoreRun restore = h.restoreRun();
  ASSERT_TRUE(h.connect());
  EXPECT_TRUE(restore.RunRestore(Kind::Prop, copy, h.check.DbCorpCode, DbSchemaVersion)) << h.detailText();
}

TEST_P(WriteFaultsMet, ARunLogThatCannotBeWrittenIsSaidAndLeftWhole) {
  Harness h(Kind::Demol);
  const std::string report = testkit::buildReportFile(testkit::demoReportContent(Kind::Demol));
  ASSERT_TRUE(h.import(report)) << h.detailText();
  std::string logBefore;
  {
    std::ifstream in(pathFromNative(h.run.logPath), std::ios::binary);
    logBefore.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(logBefore.empty());
  {
    // A record takes some 3 kB: the fault comes within it.
    WriteFault midRecord = fault(h.run.logPath);
    // 3000 becomes 200 and 0 stays 0.
    midRecord.after = std::min<long long>(midRecord.after, 200);
    ArmedWriteFault armed(midRecord);
    EXPECT_TRUE(h.import(report)) << h.detailText();  // the import stands; only its record is missing
    EXPECT_GE(armed.met(), 1);
  }
  EXPECT_EQ(h.lastMessage(), "数据导入成功！");
  EXPECT_EQ(h.missingFromDetail(
                {"运行日志没有写入（" + h.run.logPath + "）: " + std::generic_category().message(GetParam().error)}),
            "")
      << h.detailText();
  std::string logAfter;
  {
    std::ifstream in(pathFromNative(h.run.logPath), std::ios::binary);
    logAfter.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(logAfter, logBefore);  // no torn record
  EXPECT_TRUE(h.import(report));
  // missingFromDetail gives back the texts it did not find, so getting this one back means the
  // last run had no complaint about its log.
  EXPECT_EQ(h.missingFromDetail({"运行日志没有写入"}), "运行日志没有写入");
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteFaultsMet, kFaults, caseName);

}  // namespace
}  // namespace halvoris::test
