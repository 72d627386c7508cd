#pragma once
// The restore run: puts a safety copy back. It checks the copy against the connected database
// (kind, enterprise code, schema generation), keeps a safety copy of what it replaces, empties
// the kind's tables, writes every saved row back exactly as saved (every column, keys as saved,
// none of the import's per-table rules or derived rows), moves each generator up to its saved
// value where that is higher (never back), and commits, or rolls back on any failure. One
// message box tells the outcome, as the import's does.

#include <string>
#include <string_view>

#include "common/kinds.h"
#include "import/replacing_run.h"

namespace halvoris {

inline constexpr std::string_view kRestoreFailed = "数据恢复失败！";
inline constexpr std::string_view kRestoreSucceeded = "数据恢复成功！";
inline constexpr std::string_view kRestoreCancelled = "数据恢复已取消，数据库中的数据未改动。";

class RestoreRun : public ReplacingRun {
 public:
  using ReplacingRun::ReplacingRun;

  RunResult RunRestore(Kind kind, const std::string& copyPath, const std::string& DbCorpCode, int DbSchemaVersion);
};

}  // namespace halvoris
