#pragma once
// What the import run checks of a report before it changes anything: the archive reads intact,
// entry 1's table file carries the database's enterprise code and, for kind 1, the report is of
// no newer schema generation than the database. The run checks the unpacked files; before the
// user is asked, the same checks are made on the archive in memory, so that an import that would
// fail is refused before anything is touched.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/dialogs.h"
#include "common/kinds.h"
#include "import/run_failure.h"
#include "import/tablefile/table_file.h"

namespace halvoris {

// The table file that tells a kind-1 report's schema generation.
inline constexpr std::string_view kGenerationTableFile = "TB_PROJECT.cds";

// The trimmed enterprise code of entry 1's table file; empty when it holds no row. Throws
// TableFileError when the code column is missing.
std::string reportCorpCode(Kind kind, tablefile::TableFile& entry1);
// 2 when the table file has a REGION_CODE field, else 1.
int reportSchemaGeneration(const tablefile::TableFile& projects);

// Throw the run's failure (FullCorpCode, DatVersion) when the report does not fit the database.
void checkEnterprise(Kind kind, const std::string& reportCode, const std::string& dbCorpCode);
void checkSchemaGeneration(int reportGeneration, int dbSchemaGeneration);

struct ReportCheck {
  struct Entry {
    std::string name;  // UTF-8, as the unpacking names the file
    std::uint64_t size = 0;
  };
  std::vector<Entry> entries;            // in archive order, as far as the archive could be read
  std::optional<std::string> corpCode;   // entry 1's, once read
  std::optional<ImportFailure> failure;  // why the import would stop; nothing when it would go ahead
};

// Reads the report at `reportPath` as the import would, in memory and without unpacking: every
// entry's data through their checks, entry 1's table file (and for kind 1 the generation's),
// against the database's code and generation. Throws only on running out of memory.
ReportCheck checkReport(Kind kind, const std::string& reportPath, const std::string& dbCorpCode,
                        int dbSchemaGeneration);

// The box of an import refused before anything was changed: the run's message, caption and icon
// for the failure, its detail, and that the database was left as it was.
void showRefusal(Dialogs& dialogs, const ImportFailure& failure);

}  // namespace halvoris
