#include "import/import_preview.h"

#include <zip.h>

#include <memory>

#include "common/native_path.h"
#include "common/text.h"
#include "data/client/database_error.h"
#include "import/report/entry_name.h"
#include "import/report/zip_file.h"
#include "import/run_failure_detail.h"
#include "import/safety_copy.h"
#include "import/tablefile/table_file.h"

namespace halvoris {

std::int64_t ImportPreview::totalRows() const {
  std::int64_t n = 0;
  for (const Table& t : tables) n += t.rows;
  return n;
}

namespace {

// Entry 1's table file is small (one row per enterprise); a larger one is not read into memory.
constexpr zip_uint64_t kLargestCodeFile = 64u << 20;

void readReport(ImportPreview& p, Kind kind, const std::string& reportPath) {
  int error = 0;
  zip_t* za = openZipFile(reportPath, ZIP_RDONLY, error);
  if (!za) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    p.reportProblem = std::string("不能打开数据文件: ") + zip_error_strerror(&e);
    zip_error_fini(&e);
    return;
  }
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(za, zip_discard);
  const std::string entry1 = asciiUpper(tableFileName(kind, 1));
  std::optional<zip_uint64_t> codeEntry;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_uint64_t i = 0; count > 0 && i < static_cast<zip_uint64_t>(count); ++i) {
    const char* raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
    const char* strict = raw ? zip_get_name(za, i, ZIP_FL_ENC_STRICT) : nullptr;
    if (!raw || !strict) continue;
    const std::optional<std::string> decoded = decodeEntryName(raw, strict);
    const std::string name = decoded ? bareName(*decoded) : cp936ToUtf8(raw);
    if (name.empty()) continue;  // a folder
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, 0, &st) != 0) continue;
    p.entries.push_back({name, (st.valid & ZIP_STAT_SIZE) ? st.size : 0});
    if (asciiUpper(name) == entry1 && (st.valid & ZIP_STAT_SIZE) && st.size <= kLargestCodeFile) codeEntry = i;
  }
  if (!codeEntry) {
    p.reportProblem = "数据文件中没有第 1 项的表文件 " + std::string(tableFileName(kind, 1));
    return;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  zip_stat_index(za, *codeEntry, 0, &st);
  std::string bytes(static_cast<std::size_t>(st.size), '\0');
  zip_file_t* f = zip_fopen_index(za, *codeEntry, 0);
  const zip_int64_t n = f ? zip_fread(f, bytes.data(), st.size) : -1;
  if (f) zip_fclose(f);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
    p.reportProblem = "读不出表文件 " + std::string(tableFileName(kind, 1));
    return;
  }
  try {
    const tablefile::TableFile file = tablefile::TableFile::fromBuffer(std::move(bytes));
    const int field = file.fieldIndex(sysInfoProbe(kind).codeColumn);
    p.reportCorpCode = file.eof() ? std::string() : trimBlanks(file.text(field));
  } catch (const std::exception& e) {
    p.reportProblem = "表文件 " + std::string(tableFileName(kind, 1)) + " 中读不出企业代码: " + shownText(e.what());
  }
}

}  // namespace

ImportPreview previewImport(db::Database& database, db::Transaction& transaction, Kind kind, int schemaVersion,
                            const std::string& reportPath) {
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
  readReport(p, kind, reportPath);
  return p;
}

Detail previewDetail(const ImportPreview& p, const std::string& databasePath, const std::string& dbCorpCode) {
  Detail d;
  if (!p.reportProblem.empty()) d.push_back("数据文件: " + p.reportProblem);
  Detail files;
  for (const auto& e : p.entries)
    if (e.name != kSafetyRecordEntry) files.push_back("  " + e.name + ": " + std::to_string(e.size) + " 字节");
  d.push_back("数据文件中的表文件（" + std::to_string(files.size()) + " 个）:");
  d.insert(d.end(), files.begin(), files.end());
  if (p.reportCorpCode) {
    d.push_back("数据文件的企业代码: " + shownText(*p.reportCorpCode) +
                (*p.reportCorpCode == dbCorpCode ? "（与数据库相符）" : "（与数据库不相符，导入将被拒绝）"));
  }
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
