#include "import/replacing_run.h"

#include <system_error>

#include "common/folders.h"
#include "common/native_path.h"
#include "common/sha256.h"
#include "common/text.h"
#include "common/work_folder.h"
#include "data/engine_detail.h"
#include "import/purge.h"
#include "import/report/unpack.h"
#include "import/run_failure_detail.h"

namespace halvoris {

namespace {

// Undoes a failed run's work and keeps the transaction open. Where that fails, the transaction is
// rolled back and ended, never left for a later close to commit; the reason then.
std::optional<std::string> rollBackFailedRun(db::Transaction& transaction) {
  try {
    transaction.rollbackRetaining();
    return std::nullopt;
  } catch (const std::exception&) {
    try {
      transaction.rollback();
      return std::nullopt;
    } catch (const std::exception& e) {
      return e.what();
    }
  }
}

}  // namespace

bool ReplacingRun::perform(Kind kind, const std::string& sourcePath, const Wording& wording,
                           const std::function<void()>& steps, const std::function<Detail()>& succeeded) {
  work_.clear();
  lastError.clear();
  detail.clear();
  safetyCopy.reset();
  copyFingerprint_ = {};
  record_ = startRunRecord(kind, components.database, sourcePath);
  // The archive's fingerprint for the run log takes a tenth of a second per 15 MB: it is worked
  // out beside the run, on a thread of its own (here, where no thread can be had).
  std::future<std::optional<std::string>> fingerprint;
  try {
    fingerprint = std::async(std::launch::async, sha256OfFile, sourcePath);
  } catch (const std::system_error&) {
  }
  auto finish = [&](bool ok, std::string message) {
    try {
      record_.reportSha256 = fingerprint.valid() ? fingerprint.get() : sha256OfFile(sourcePath);
    } catch (const std::exception&) {
      record_.reportSha256.reset();  // the log says it could not be read; the run's outcome stands
    }
    record_.end = localTimeText();
    record_.succeeded = ok;
    record_.message = std::move(message);
    record_.detail = detail;
    if (!wording.logNote.empty()) record_.detail.insert(record_.detail.begin(), std::string(wording.logNote));
    const std::string log = logPath.empty() ? defaultRunLogPath() : logPath;
    std::string why;
    if (!appendRunRecord(log, record_, kRunLogLimit, &why))
      detail.push_back("运行日志没有写入（" + utf8FromNative(log) + "）: " + shownText(why));
  };
  try {
    steps();
    step = "提交事务";
    transaction.commitRetaining();
    progress.setPosition(50);
    const std::string folder = work_.substr(0, work_.size() - 1);
    ClearFolder(folder);
    removeEmptyFolder(folder);
    safetyCopy->sha256 = copyFingerprint_.get();
    settleSafetyCopy(*safetyCopy, CopiedRunEnd::Committed, sourcePath);
    detail = succeeded();
    finish(true, std::string(wording.succeeded));
    dialogs.showMessage(wording.succeeded, "信息", MessageIcon::Information, detail);
    return true;
  } catch (const std::exception& e) {
    copyFingerprint_ = {};
    if (lastError.empty()) lastError = e.what();
    RunFailure failure = RunFailure::Unexpected;
    if (const auto* f = dynamic_cast<const ImportFailure*>(&e)) {
      failure = f->failure();
      detail = f->detail();
    } else if (detail.empty()) {
      detail = {"出错的步骤: " + step, engineLine(e)};
    }
    const std::optional<std::string> reason = rollBackFailedRun(transaction);
    if (reason)
      detail.push_back(std::string(wording.notRolledBack) + shownText(*reason));
    else
      detail.emplace_back(wording.rolledBack);
    settleUncommittedCopy(!reason);
    if (!work_.empty()) ClearFolder(work_.substr(0, work_.size() - 1));
    const std::string message = std::string(failurePrefix(failure)) + std::string(wording.failed);
    finish(false, message);
    dialogs.showMessage(message, "信息", MessageIcon::Information, detail);
    return false;
  }
}

void ReplacingRun::settleUncommittedCopy(bool databaseAsBefore) {
  if (!safetyCopy) return;
  settleSafetyCopy(*safetyCopy, databaseAsBefore ? CopiedRunEnd::AsBefore : CopiedRunEnd::Unknown);
  if (databaseAsBefore)
    safetyCopy.reset();
  else
    detail.push_back("安全副本已保留（数据库是否已恢复不能确定）: " + utf8FromNative(safetyCopy->path));
}

void ReplacingRun::unpack(const std::string& path) {
  const UnpackOutcome unpacked = UnpackReport(appDir, path, letMessagesThrough);
  work_ = unpacked.folder;
  if (work_.empty())
    throw ImportFailure(unpacked.error == UnpackError::CannotWrite ? RunFailure::WorkFolder : RunFailure::Zip,
                        unpackDetail(unpacked, path, workFolderFor(appDir)),
                        std::string(unpackErrorText(unpacked.error)) + ": " + unpacked.detail);
}

void ReplacingRun::saveAndPurge(Kind kind, int schemaGeneration, const std::string& corpCode, bool folderHint) {
  step = "保存数据库中已有的数据（安全副本）";
  const std::string folder = safetyFolder.empty() ? defaultSafetyFolder() : safetyFolder;
  try {
    safetyCopy = writeSafetyCopy(components.database, transaction, kind, schemaGeneration, corpCode, folder);
    copyFingerprint_ = fingerprintSafetyCopy(safetyCopy->path);
  } catch (const SafetyCopyError& e) {
    Detail d{"保存安全副本失败: " + std::string(e.what()), "数据库中的数据未被删除。"};
    if (folderHint) d.push_back("请检查安全副本文件夹（" + utf8FromNative(folder) + "）所在磁盘的空间和写入权限。");
    throw ImportFailure(RunFailure::SafetyCopy, std::move(d), e.what());
  }

  progress.setMax(50);
  step = "删除数据库中已有的数据";
  for (const PurgeCall& call : purgeCalls(kind, schemaGeneration)) {
    PurgeFailure failure;
    if (!PurgeTables(components.IBQTest, kind, call.first, call.last, &failure))
      throw ImportFailure(RunFailure::Del, purgeDetail(failure), failure.table + ": " + failure.message);
  }
  progress.setPosition(3);
}

}  // namespace halvoris
