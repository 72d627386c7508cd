#pragma once
// The import run: unpack the report, check that it belongs to the connected database's
// enterprise (and, for kind 1, is not of a newer schema generation), empty the kind's tables,
// copy the catalogue's entries, and commit, or roll back on any failure. One message box tells
// the outcome.

#include <string>
#include <string_view>

#include "common/kinds.h"
#include "import/replacing_run.h"

namespace halvoris {

inline constexpr std::string_view kImportFailed = "数据导入失败！";
inline constexpr std::string_view kImportSucceeded = "数据导入成功！";
inline constexpr std::string_view kImportCancelled = "数据导入已取消，数据库中的数据未改动。";

class ImportRun : public ReplacingRun {
 public:
  using ReplacingRun::ReplacingRun;

  RunResult RunImport(Kind kind, const std::string& reportPath, const std::string& DbCorpCode, int DbSchemaVersion);
};

}  // namespace halvoris
