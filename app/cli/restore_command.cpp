#include "app/cli/restore_command.h"

#include <filesystem>

#include "app/cli/session.h"
#include "common/native_path.h"
#include "common/shown_path.h"
#include "data/engine_detail.h"

namespace halvoris {

int runRestoreCommand(const CliOptions& o) {
  return runInSession(o, o.yes, [&](Session& s, Dialogs& dialogs) {
    // Missing only when the system says so; a file it cannot look at (no right to, a loop of links)
    // is one that cannot be read, which the record's check tells.
    std::error_code lookError;
    if (!std::filesystem::exists(pathFromNative(*o.from), lookError) && !lookError) {
      dialogs.showMessage(messages::kSafetyCopyMissing, messages::kInfo, MessageIcon::Warning,
                          {"文件: " + shownPath(*o.from), "原因: 找不到这个文件（它可能已被删除或移走）。"});
      return kExitFailed;
    }
    // Recognised by its record entry, never by its name.
    const std::optional<SafetyRecord> record = readSafetyRecord(*o.from);
    if (!record) {
      dialogs.showMessage(
          messages::kNotASafetyCopy, messages::kInfo, MessageIcon::Warning,
          {"文件: " + shownPath(*o.from),
           "原因: 其中没有安全副本的记录（" + std::string(kSafetyRecordEntry) + "），或者文件读不出。"});
      return kExitFailed;
    }
    CommandRun<RestoreRun> c(s, dialogs);
    const RoadOutcome outcome = runRestoreRoad(*s.kind, *o.from, *record, c.check, c.run, dialogs, c.frontEnd);
    return c.exitCode(outcome == RoadOutcome::Restored);
  });
}

}  // namespace halvoris
