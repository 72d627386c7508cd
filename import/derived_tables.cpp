/*
 * Fills tables whose rows are made from another table's file in the report. A table's rule first
 * names that source file and later decides how each of its rows becomes one or two INSERTs. Counts
 * and position go into the shared progress row by row, so a failure in the middle leaves them at
 * the row concerned.
 */
#include "import/derived_tables.h"

#include "common/folders.h"
#include "common/kinds.h"
#include "common/value.h"
#include "import/key_generator.h"

namespace halvoris {

DerivedRule derivedRule(std::string_view tableName, bool present) {
  // This test must stay ahead of the one on `present`, or a report that brings its own file for
  // this table would have it copied.
  if (tableName == "TB_YEAR_REPORT_INFO") return DerivedRule::YearReport;
  if (present) return DerivedRule::None;
  if (tableName == "TB_CORP_PHOTO") return DerivedRule::CorpPhoto;
  if (tableName == "TB_USER_PHOTO") return DerivedRule::UserPhoto;
  return DerivedRule::None;
}

std::string derivedSource(DerivedRule rule, const std::string& folder) {
  switch (rule) {
    case DerivedRule::YearReport:
      return fileInFolder(folder, "TB_YR_INVEST.cds");
    case DerivedRule::CorpPhoto:
      return fileInFolder(folder, std::string(tableName(Kind::Dev, 1)) + ".cds");
    case DerivedRule::UserPhoto:
      return fileInFolder(folder, "TB_USER_INFO.cds");
    case DerivedRule::None:
      break;
  }
  return {};
}

void writeDerivedRows(DerivedRule rule, CopyComponents& c, tablefile::TableFile& file, std::string_view tableName,
                      std::string_view keyField, CopyProgress& progress) {
  CopyReport& report = progress.report;
  db::Statement& insert = c.IBQDB;
  if (rule == DerivedRule::YearReport) {
    const int year = file.fieldIndex("YEARNUM");
    const int month = file.fieldIndex("MONTHNUM");
    const int corp = file.fieldIndex("CORP_ID");
    // The parameters are looked up before the loop, so a missing column throws before any key is
    // drawn or row inserted.
    const int pYear = requireParam(insert, "YEARNUM"), pMonth = requireParam(insert, "MONTHNUM"),
              pCorp = requireParam(insert, "CORP_ID"), pSend = requireParam(insert, "SEND_DATE"),
              pKey = requireParam(insert, keyField);
    KeyGenerator gen(c.database, tableName);
    report.road = "逐行，生成器每行加 1";
    // The loop reads on from the file's current row without rewinding, so the caller hands the
    // file over at its first row.
    for (; !file.eof(); file.next()) {
      // Counted before the write: positions start at 1, and a failing row is in rowsRead but not
      // in rowsInserted.
      progress.at(++report.rowsRead);
      insert.setParam(pYear, file.value(year));
      insert.setParam(pMonth, file.value(month));
      insert.setParam(pCorp, file.value(corp));
      insert.setParam(pSend, Value(today()));
      insert.setParam(pKey, Value(gen.next()));
      insert.execute();
      ++report.rowsInserted;
    }
  } else if (rule == DerivedRule::CorpPhoto) {
    const int corp = file.fieldIndex("CORP_ID");
    const int pCorp = requireParam(insert, "CORP_ID"), pKey = requireParam(insert, keyField);
    KeyGenerator gen(c.database, tableName);
    report.road = "逐行，生成器每行加 1";
    for (; !file.eof(); file.next()) {
      progress.at(++report.rowsRead);
      // Each copy draws its own key; 5 enterprise rows give rowsRead 5 and rowsInserted 10.
      for (int copy = 0; copy < 2; ++copy) {  // two photo rows per enterprise row
        insert.setParam(pCorp, file.value(corp));
        insert.setParam(pKey, Value(gen.next()));
        insert.execute();
        ++report.rowsInserted;
      }
    }
  } else if (rule == DerivedRule::UserPhoto) {
    // No generator is used here and `keyField` is ignored: USERNUM is the one parameter set.
    const int user = file.fieldIndex("USERNUM");
    const int pUser = requireParam(insert, "USERNUM");
    report.road = "逐行";
    for (; !file.eof(); file.next()) {
      progress.at(++report.rowsRead);
      insert.setParam(pUser, file.value(user));
      insert.execute();
      ++report.rowsInserted;
    }
  }
}

}  // namespace halvoris
