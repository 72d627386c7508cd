#include "import/import_preview.h"

#include "common/native_path.h"
#include "data/client/database_error.h"
#include "import/run_failure_detail.h"
#include "import/safety_copy.h"

namespace halvoris {

std::int64_t ImportPreview::totalRows() const {
  std::int64_t n = 0;
  for (const Table& t : tables) n += t.rows;
  return n;
}

ImportPreview previewImport(db::Database& database, db::Transaction& transaction, Kind kind, int schemaVersion,
                            const std::string& dbCorpCode, const std::string& reportPath) {
  ImportPreview p;
  for (int entry : purgedEntries(kind, schemaVersion)) {
    const std::string table(tableName(kind, entry));
    db::Statement count(database, transaction);
    try {
      count.prepare("select count(*) from " + table);
    } catch (const db::DatabaseError& e) {
      if (e.sqlCode() == -204) continue;  // the database has no such table
      throw;
    }
    count.executeSingleton();
    p.tables.push_back({table, count.value(0).asInt()});
  }
  p.report = checkReport(kind, reportPath, dbCorpCode, schemaVersion);
  return p;
}

Detail previewDetail(const ImportPreview& p, const std::string& databasePath, const std::string& dbCorpCode) {
  Detail d;
  Detail files;
  for (const auto& e : p.report.entries)
    if (e.name != kSafetyRecordEntry) files.push_back("  " + e.name + ": " + std::to_string(e.size) + " 字节");
  d.push_back("数据文件中的表文件（" + std::to_string(files.size()) + " 个）:");
  d.insert(d.end(), files.begin(), files.end());
  // A report of another enterprise is refused before its preview is shown: the codes match here.
  if (p.report.corpCode) d.push_back("数据文件的企业代码: " + shownText(*p.report.corpCode) + "（与数据库相符）");
  d.push_back("数据库的企业代码: " + shownText(dbCorpCode));
  d.push_back("将删除数据的表:");
  int empty = 0;
  for (const auto& t : p.tables)
    if (t.rows > 0)
      d.push_back("  表 " + t.name + ": " + std::to_string(t.rows) + " 行");
    else
      ++empty;
  if (empty > 0) d.push_back("  其余 " + std::to_string(empty) + " 个表为空");
  // The line that matters comes last, next to the question, where a long list cannot scroll it away.
  d.push_back("将删除数据库 " + utf8FromNative(databasePath) + " 中 " + std::to_string(p.tables.size()) + " 个表的共 " +
              std::to_string(p.totalRows()) + " 行（删除前保存安全副本）");
  return d;
}

}  // namespace halvoris
