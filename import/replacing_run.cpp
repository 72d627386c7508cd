#include "import/replacing_run.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "common/engine_deadline.h"
#include "common/file_time.h"
#include "common/folders.h"
#include "common/native_path.h"
#include "common/sha256.h"
#include "common/test_hooks.h"
#include "common/text.h"
#include "common/work_folder.h"
#include "data/client/database.h"
#include "data/client/database_error.h"
#include "data/client/login.h"
#include "data/client/transaction.h"
#include "data/engine_detail.h"
#include "import/purge.h"
#include "import/report/unpack.h"
#include "import/run_failure_detail.h"

namespace halvoris {

namespace {

// How the undo of a failed run went.
enum class Undo { Done, Lost, Failed };

// Undoes a failed run's work and keeps the transaction open. Where that fails, the transaction is
// rolled back and ended, never left for a later close to commit; the reason then. A call that
// does not return is given a bounded time (the process then ends, and the engine discards the
// transaction).
// Called under the undo's engine deadline.
Undo rollBackFailedRun(db::Transaction& transaction, std::string& reason) {
  if (testHookSet("HALVORIS_TEST_HANG_ROLLBACK")) std::this_thread::sleep_for(std::chrono::hours(1));
  bool lost = false;
  try {
    transaction.rollbackRetaining();
    return Undo::Done;
  } catch (const db::DatabaseError& e) {
    lost = db::attachmentLost(e);
  } catch (const std::exception&) {
  }
  try {
    transaction.rollback();
    return Undo::Done;
  } catch (const db::DatabaseError& e) {
    reason = e.what();
    return lost || db::attachmentLost(e) ? Undo::Lost : Undo::Failed;
  } catch (const std::exception& e) {
    reason = e.what();
    return Undo::Failed;
  }
}

bool lostAttachmentError(const std::exception& e) {
  const auto* d = dynamic_cast<const db::DatabaseError*>(&e);
  return d && db::attachmentLost(*d);
}

std::string joined(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& n : names) all += (all.empty() ? "" : "、") + n;
  return all;
}

}  // namespace

void ReplacingRun::pausePoint(std::string_view name) {
  testPausePoint(name, [this] { return stopSwitch && stopSwitch->asked(); });
  if (stopSwitch) stopSwitch->check();
}

void ReplacingRun::lookAgain(const std::string& path, Detail& said, const Wording& wording, bool discarded) {
  try {
    const EngineDeadline bound("数据库引擎没有在限定的时间内回答重新核对数据的查询");
    db::Database fresh;
    fresh.open(path, db::dbLoginFromEnvironment());
    db::Transaction& t = fresh.transaction();
    // What the run wrote: its rows of each table; a table it wrote nothing into was emptied.
    std::map<std::string, std::int64_t> written;
    for (const TableRecord& r : record_.tables) written[r.table] = r.rowsInserted;
    bool asBefore = true, complete = true;
    std::vector<std::string> changed;
    for (const auto& [table, was] : before_) {
      const TableDigest now = digestTable(fresh, t, table);
      const bool sameAsBefore = now == was;
      const auto w = written.find(table);
      const bool sameAsWritten = now.rows == (w == written.end() ? 0 : w->second);
      asBefore = asBefore && sameAsBefore;
      complete = complete && sameAsWritten;
      if (!sameAsBefore && !sameAsWritten) result_.differingTables.push_back(table);
      if (!sameAsBefore) changed.push_back(table);
    }
    t.rollback();
    fresh.close();
    if (asBefore) {
      result_.found = FoundState::AsBefore;
      said.push_back("重新连接数据库核对：各表的数据与" + std::string(wording.before) +
                     "相同，数据库中的数据未被改动。");
    } else if (complete) {
      result_.found = FoundState::Complete;
    } else {
      result_.found = FoundState::Neither;
      if (result_.differingTables.empty()) result_.differingTables = changed;  // some tables as before, others complete
      said.push_back("重新连接数据库核对：下列表的数据既不是" + std::string(wording.before) +
                     "的状态，也不是写入后的状态: " + joined(result_.differingTables));
    }
  } catch (const std::exception& e) {
    result_.found = FoundState::Unknown;
    said.push_back("无法重新连接数据库核对其中的数据: " + shownText(e.what()));
  }
  // Where the engine discarded the work for sure, a look that cannot attach asks for no restore.
  const bool unknown = result_.found == FoundState::Unknown && !discarded;
  if ((result_.found == FoundState::Neither || unknown) && result_.safetyCopy) {
    said.push_back("请用安全副本把数据库恢复为" + std::string(wording.before) +
                   "的状态: " + utf8FromNative(result_.safetyCopy->path));
    if (restoreAdvice) said.push_back(restoreAdvice(result_.safetyCopy->path));
  }
}

RunResult ReplacingRun::perform(Kind kind, const std::string& sourcePath, const Wording& wording,
                                const std::function<void()>& steps, const std::function<Detail()>& succeeded) {
  work_.clear();
  result_ = RunResult{};
  copyFingerprint_ = {};
  before_.clear();
  purgeStarted_ = false;
  const std::string databasePath = components.database.path();
  components.stop = stopSwitch;
  if (stopSwitch) stopSwitch->beginRun(components.database);
  struct EndRun {
    StopSwitch* s;
    ~EndRun() {
      if (s) s->endRun();
    }
  } endRun{stopSwitch};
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
    record_.end = nowAsLocalText();
    record_.succeeded = ok;
    record_.message = std::move(message);
    record_.detail = result_.detail;
    if (!wording.logNote.empty()) record_.detail.insert(record_.detail.begin(), std::string(wording.logNote));
    const std::string log = logPath.empty() ? defaultRunLogPath() : logPath;
    std::string why;
    if (!appendRunRecord(log, record_, kRunLogLimit, &why))
      result_.detail.push_back("运行日志没有写入（" + utf8FromNative(log) + "）: " + shownText(why));
  };
  // After a success the work folder goes; after a failure its emptied folder stays.
  auto clearWork = [&](bool remove) {
    if (work_.empty()) return;
    const std::string folder = work_.substr(0, work_.size() - 1);
    try {
      ClearFolder(folder);
      if (remove) removeEmptyFolder(folder);
    } catch (const std::exception&) {
    }
  };
  auto succeed = [&](Detail extra) {
    progress.setPosition(50);
    result_.outcome = RunOutcome::Succeeded;
    clearWork(true);
    try {
      if (result_.safetyCopy) {
        result_.safetyCopy->sha256 = copyFingerprint_.valid() ? copyFingerprint_.get() : "";
        settleSafetyCopy(*result_.safetyCopy, CopiedRunEnd::Committed, sourcePath);
      }
    } catch (const std::exception&) {
    }
    result_.detail = succeeded();
    result_.detail.insert(result_.detail.end(), extra.begin(), extra.end());
    finish(true, std::string(wording.succeeded));
    dialogs.showMessage(wording.succeeded, "信息", MessageIcon::Information, result_.detail);
    result_.tables = record_.tables;
    return std::exchange(result_, RunResult{});
  };
  bool commitStarted = false;
  try {
    steps();
    pausePoint("commit");
    if (stopSwitch && !stopSwitch->enterCommit()) throw StopRequested(*stopSwitch->cause());
    step = "提交事务";
    commitStarted = true;
    transaction.commitRetaining();
    pausePoint("committed");
    if (testHookSet("HALVORIS_TEST_FAIL_COMMIT")) throw std::runtime_error("the commit's answer was lost (test)");
  } catch (const std::exception& e) {
    if (result_.reason.empty()) result_.reason = e.what();
    const bool stopped = !commitStarted && stopSwitch && stopSwitch->requested();
    // From here a request to stop waits for the undo: it must not cancel the rollback.
    if (stopSwitch) stopSwitch->enterUndo();
    RunFailure failure = RunFailure::Unexpected;
    if (stopped) {
      result_.stoppedBy = stopSwitch->cause();
      result_.detail = {"原因: " + std::string(stopCauseText(*result_.stoppedBy)), "停止时的步骤: " + step};
    } else if (const auto* f = dynamic_cast<const ImportFailure*>(&e)) {
      failure = f->failure();
      result_.detail = f->detail();
    } else if (result_.detail.empty()) {
      result_.detail = {"出错的步骤: " + step, engineLine(e)};
    }
    bool lostBefore = false;
    std::string reason;
    Undo undo = Undo::Failed;
    {
      // A server that stops answering holds up neither the question nor the rollback past the bound.
      const EngineDeadline bound("数据库引擎没有在限定的时间内完成回滚");
      // The copy's errors arrive as the run's own; the attachment itself tells whether it is gone.
      lostBefore = lostAttachmentError(e) || !components.database.answers();
      if (stopSwitch && stopSwitch->requested()) components.database.dropPendingCancel();
      undo = rollBackFailedRun(transaction, reason);
    }
    // Where the run is sure of the database's state it says so; where it is not, it looks again.
    bool look = commitStarted;
    // The attachment went before the commit was sent: the engine discards the work for sure.
    const bool discarded = (undo == Undo::Lost || lostBefore) && purgeStarted_ && !commitStarted;
    if (undo == Undo::Lost || lostBefore) {
      if (!purgeStarted_)
        result_.detail.emplace_back("数据库中的数据未改动（出错时尚未写入任何数据）。");
      else if (!commitStarted)
        result_.detail.push_back("与数据库的连接已断开：数据库引擎已丢弃未提交的更改，数据库中的数据仍是" +
                                 std::string(wording.before) + "的状态。");
      look = purgeStarted_;
    } else if (undo == Undo::Done && !commitStarted) {
      result_.detail.emplace_back(purgeStarted_ ? wording.rolledBack
                                                : std::string_view("数据库中的数据未改动（出错时尚未写入任何数据）。"));
    } else if (undo == Undo::Failed) {
      result_.detail.push_back(std::string(wording.notRolledBack) + shownText(reason));
      look = purgeStarted_;
    }
    if (look && !before_.empty()) {
      lookAgain(databasePath, result_.detail, wording, discarded);
      if (result_.found == FoundState::Complete) {
        return succeed({"提交时数据库报告了错误: " + shownText(e.what()),
                        "重新连接数据库核对：各表的数据与写入的数据一致，" + std::string(wording.run) + "已完成。"});
      }
    }
    copyFingerprint_ = {};
    // The copy goes only where the database is known to be as it was; else it stays for a restore.
    settleUncommittedCopy(!purgeStarted_ || (undo == Undo::Done && !commitStarted && !lostBefore) ||
                              result_.found == FoundState::AsBefore,
                          discarded && result_.found == FoundState::Unknown);
    clearWork(false);
    std::string message;
    if (stopped && (result_.found.value_or(FoundState::AsBefore) == FoundState::AsBefore)) {
      result_.outcome = RunOutcome::Cancelled;
      message = std::string(wording.cancelled);
    } else {
      message = std::string(failurePrefix(failure)) + std::string(wording.failed);
    }
    finish(false, message);
    dialogs.showMessage(message, "信息", MessageIcon::Information, result_.detail);
    if (result_.outcome != RunOutcome::Cancelled) result_.failure = failure;
    result_.tables = record_.tables;
    return std::exchange(result_, RunResult{});
  }
  // Outside the try: nothing after the commit may take the run for a failed one.
  return succeed({});
}

void ReplacingRun::settleUncommittedCopy(bool databaseAsBefore, bool asBeforeUnchecked) {
  if (!result_.safetyCopy) return;
  settleSafetyCopy(*result_.safetyCopy, databaseAsBefore ? CopiedRunEnd::AsBefore : CopiedRunEnd::Unknown);
  if (databaseAsBefore)
    result_.safetyCopy.reset();
  else if (asBeforeUnchecked)
    result_.detail.push_back("安全副本已保留: " + utf8FromNative(result_.safetyCopy->path));
  else
    result_.detail.push_back("安全副本已保留（数据库是否已恢复不能确定）: " + utf8FromNative(result_.safetyCopy->path));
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
    result_.safetyCopy = writeSafetyCopy(components.database, transaction, kind, schemaGeneration, corpCode, folder);
    // The tables in brief as they were, to tell later, should the end go wrong, what they hold.
    before_ = result_.safetyCopy->digests;
    copyFingerprint_ = fingerprintSafetyCopy(result_.safetyCopy->path);
  } catch (const SafetyCopyError& e) {
    Detail d{"保存安全副本失败: " + std::string(e.what()), "数据库中的数据未被删除。"};
    if (folderHint) d.push_back("请检查安全副本文件夹（" + utf8FromNative(folder) + "）所在磁盘的空间和写入权限。");
    throw ImportFailure(RunFailure::SafetyCopy, std::move(d), e.what());
  }

  pausePoint("saved");
  progress.setMax(50);
  step = "删除数据库中已有的数据";
  purgeStarted_ = true;
  for (const PurgeCall& call : purgeCalls(kind, schemaGeneration)) {
    if (const std::optional<PurgeFailure> failure = PurgeTables(components.IBQTest, kind, call.first, call.last))
      throw ImportFailure(RunFailure::Del, purgeDetail(*failure), failure->table + ": " + failure->message);
  }
  progress.setPosition(3);
  pausePoint("purged");
}

}  // namespace halvoris
