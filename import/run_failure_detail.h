#pragma once
// The lines of cause that an import run shows beside its failure's message (UTF-8, one fact a
// line: what failed, where, what to do).

#include <string>
#include <string_view>

#include "common/dialogs.h"
#include "common/kinds.h"
#include "import/purge.h"
#include "import/report/unpack.h"
#include "import/table_copy.h"

namespace halvoris {

// Text from the engine or a table file as it can be shown: UTF-8 stays, anything else is taken
// as code page 936 (data values and their messages travel in it).
std::string shownText(std::string_view text);

// The system's error as a detail line: its text and its errno.
std::string systemErrorLine(int error);
// The system's text of an errno value with its number: "No space left on device（errno 28）".
std::string systemErrorText(int error);

Detail unpackDetail(const UnpackOutcome& outcome, const std::string& reportPath, const std::string& workFolder);
Detail purgeDetail(const PurgeFailure& failure);
// `entry`: the catalogue entry number; `keyField` empty when the table has none.
Detail copyDetail(int entry, std::string_view tableName, std::string_view keyField, const CopyReport& report);
Detail corpCodeDetail(Kind kind, const std::string& reportCode, const std::string& databaseCode);
Detail versionDetail();
// A table file that the run itself reads (entry 1, TB_PROJECT.cds) cannot be used: by the path
// it was unpacked to, or by its name (UTF-8) when missing or unreadable.
Detail tableFileDetail(const std::string& path, std::string_view what, const std::exception& e);
Detail missingTableFileDetail(const std::string& name, std::string_view what);
Detail unreadableTableFileDetail(const std::string& name, std::string_view what, const std::exception& e);

}  // namespace halvoris
