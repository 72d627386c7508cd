/*
 * Saves the rows that a purge is about to delete. writeSafetyCopy works out the tables from the
 * purge's own calls, streams each one into a ZIP entry through the caller's transaction, then
 * reads the generators and adds the record entry last, when the row counts are known. While it
 * reads, it also makes a digest of each table for the caller. The file's hash is left to
 * fingerprintSafetyCopy, which can only run on the finished file.
 */
#include "import/safety_copy.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/file_time.h"
#include "common/little_endian.h"
#include "common/native_path.h"
#include "common/sha256.h"
#include "common/text.h"
#include "data/client/database_error.h"
#include "import/report/zip_writer.h"
#include "import/run_failure_detail.h"
#include "import/safety_copy_fields.h"
#include "import/safety_copy_names.h"
#include "import/tablefile/table_file_writer.h"

#ifndef HALVORIS_VERSION
// Joined to the tool's name as adjacent literals, so a definition from the build must be a string
// literal too.
#define HALVORIS_VERSION "unknown"
#endif

namespace halvoris {

namespace fs = std::filesystem;
using tablefile::CdsField;
using tablefile::Cell;
using tablefile::TableFileWriter;

std::vector<int> purgedEntries(Kind kind, int schemaVersion) {
  std::vector<int> entries;
  // A purge call runs downwards from first to last, and calls may overlap. Calls 5 to 3 and 4 to 2
  // give 5, 4, 3, 4, 3, 2, which sorting and unique turn into 2, 3, 4, 5.
  for (const PurgeCall& call : purgeCalls(kind, schemaVersion))
    for (int e = call.first; e >= call.last; --e) entries.push_back(e);
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  return entries;
}

namespace {

// A generator name that every dialect takes unquoted.
bool plainName(std::string_view name) {
  // readGenerators puts the name into the text of a statement, where it cannot be a parameter. The
  // first character must be a letter; an empty name is refused before name[0] is read.
  if (name.empty() || !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

// Writes the table's rows as one entry; false when the database has no such table.
bool copyTable(db::Database& database, db::Transaction& transaction, std::string_view table,
               const std::string& entryName, ZipWriter& zip, std::int64_t& rows, TableDigest& digest) {
  db::Statement select(database, transaction);
  try {
    // Prepared before the entry is begun, so a missing table leaves no empty entry in the archive.
    select.prepare("select * from " + std::string(table));
  } catch (const db::DatabaseError& e) {
    if (e.sqlCode() == -204) return false;  // no such table: nothing of it to lose
    throw;
  }
  std::vector<CdsField> fields;
  for (const db::ColumnInfo& c : select.columns()) fields.push_back(fieldOf(c, table));
  const TableFileWriter writer(fields);
  zip.beginEntry(entryName);
  // The number of rows is not known yet: the head is written with 0 and corrected after the last
  // row.
  zip.write(writer.head(0));
  select.open();
  std::vector<Cell> cells;
  cells.reserve(fields.size());
  rows = 0;
  while (select.fetch()) {
    cells.clear();
    RowDigest row;
    for (int i = 0; i < select.columnCount(); ++i) {
      Value v = select.value(i);
      // Must come before the move below, which may leave v without its content.
      row.add(v);
      cells.emplace_back(std::move(v));
    }
    row.addTo(digest);
    zip.write(writer.encodeRow(cells));
    ++rows;
  }
  select.close();
  // The head holds the row count in 32 bits; a larger one would be cut to a wrong number.
  if (rows > 0xFFFFFFFF) throw SafetyCopyError("表 " + std::string(table) + " 的行数超出表文件的上限");
  std::string rowCount;
  put32(rowCount, static_cast<std::uint32_t>(rows));
  zip.overwrite(TableFileWriter::kRowCountOffset, rowCount);
  return true;
}

std::vector<SafetyRecord::Count> readGenerators(db::Database& database, db::Transaction& transaction) {
  std::vector<SafetyRecord::Count> out;
  db::Statement list(database, transaction);
  list.prepare("select rdb$generator_name from rdb$generators where rdb$system_flag is null or rdb$system_flag = 0");
  list.open();
  std::vector<std::string> names;
  while (list.fetch()) {
    // Firebird pads the names in its system tables with blanks.
    const std::string name = trimBlanks(list.value(0).asBytes());
    if (plainName(name)) names.push_back(name);
  }
  list.close();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    db::Statement value(database, transaction);
    // A step of 0 returns the generator's value without moving it; rdb$database has exactly one
    // row, as executeSingleton needs.
    value.prepare("select gen_id(" + name + ", 0) from rdb$database");
    value.executeSingleton();
    out.push_back({name, value.value(0).asInt()});
  }
  return out;
}

}  // namespace

SafetyCopy writeSafetyCopy(db::Database& database, db::Transaction& transaction, Kind kind, int schemaVersion,
                           const std::string& corpCode, const std::string& folder) {
  SafetyCopy copy;
  SafetyRecord& r = copy.record;
  // Read once, so that the time in the record and the one in the file's name agree.
  const std::tm now = nowOnLocalClock();
  r.tool = "halvoris " HALVORIS_VERSION;
  r.time = localClockText(now, "%Y-%m-%d %H:%M:%S");
  r.kind = kind.number();
  r.database = database.path();
  r.corpCode = corpCode;
  r.schemaGeneration = schemaVersion;

  const std::string dir = withSeparator(folder);
  std::error_code ec;
  fs::create_directories(pathFromNative(dir), ec);
  if (ec) throw SafetyCopyError("不能建立文件夹 " + utf8FromNative(dir) + ": " + ec.message());
  copy.path = newCopyPath(dir, r, now);

  // Names the work under way; the handler below puts it before the error's text, so it has to be
  // updated ahead of each stage.
  std::string step = "建立文件 " + utf8FromNative(copy.path);
  try {
    ZipWriter zip(copy.path);
    for (int entry : purgedEntries(kind, schemaVersion)) {
      const std::string_view table = tableName(kind, entry);
      step = "读取表 " + std::string(table);
      std::int64_t rows = 0;
      TableDigest digest;
      if (copyTable(database, transaction, table, tableFileName(kind, entry), zip, rows, digest)) {
        // Only tables that exist are recorded; copyTable has set rows by then.
        r.tables.push_back({std::string(table), rows});
        copy.digests[std::string(table)] = digest;
      }
    }
    step = "读取生成器的值";
    r.generators = readGenerators(database, transaction);
    step = "写入文件 " + utf8FromNative(copy.path);
    zip.beginEntry(kSafetyRecordEntry);
    zip.write(formatSafetyRecord(r));
    zip.finish();
  } catch (const std::exception& e) {
    // The writer was destroyed when the try block was left, so its destructor has run before the
    // unfinished file is removed.
    fs::remove(pathFromNative(copy.path), ec);
    throw SafetyCopyError(step + ": " + shownText(e.what()));
  }
  copy.size = fs::file_size(pathFromNative(copy.path), ec);
  return copy;
}

std::future<std::string> fingerprintSafetyCopy(const std::string& path) {
  // Takes the path by value, because the work may outlive the caller's string. A file that cannot
  // be read gives "".
  auto work = [path] { return sha256OfFile(path).value_or(""); };
  try {
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    // Deferred work runs in the thread that first waits for the result or gets it. With a real
    // thread, destroying the future waits for the hash to finish.
    return std::async(std::launch::deferred, work);  // no thread to be had: when asked for
  }
}

}  // namespace halvoris
