#pragma once
// The tables whose rows an import makes instead of copying them: TB_YEAR_REPORT_INFO always
// (from the report's TB_YR_INVEST.cds), TB_CORP_PHOTO and TB_USER_PHOTO where the report has no
// table file of theirs (from the enterprise's and the users' table files).

#include <string>
#include <string_view>

#include "import/copy_rows.h"
#include "import/table_copy.h"
#include "import/tablefile/table_file.h"

namespace halvoris {

enum class DerivedRule {
  None,        // the table's own file is copied
  YearReport,  // one row per row of TB_YR_INVEST.cds, sent today, keyed by the generator
  CorpPhoto,   // two rows per enterprise row, keyed by the generator
  UserPhoto,   // one row per user
};

// The rule for `tableName`, whose own table file is `present` or not.
DerivedRule derivedRule(std::string_view tableName, bool present);

// The table file the rule reads, in the report's folder `folder` (ending in the separator).
std::string derivedSource(DerivedRule rule, const std::string& folder);

// Writes the rows the rule makes from `file`, one by one, through the INSERT prepared in c.IBQDB
// (every column a parameter).
void writeDerivedRows(DerivedRule rule, CopyComponents& c, tablefile::TableFile& file, std::string_view tableName,
                      std::string_view keyField, CopyProgress& progress);

}  // namespace halvoris
