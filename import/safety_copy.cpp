#include "import/safety_copy.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "common/ascii_case.h"
#include "common/file_time.h"
#include "common/folders.h"
#include "common/native_path.h"
#include "common/sha256.h"
#include "common/text.h"
#include "common/user_folders.h"
#include "data/client/database_error.h"
#include "import/report/report_archive.h"
#include "import/report/zip_writer.h"
#include "import/run_failure_detail.h"
#include "import/tablefile/table_file_writer.h"

#ifndef HALVORIS_VERSION
#define HALVORIS_VERSION "unknown"
#endif

namespace halvoris {

namespace fs = std::filesystem;
using tablefile::CdsField;
using tablefile::Cell;
using tablefile::FieldType;
using tablefile::TableFileWriter;

std::string defaultSafetyFolder() { return userStateFolder() + "safety" + kPathSeparator; }

std::vector<int> purgedEntries(Kind kind, int schemaVersion) {
  std::vector<int> entries;
  for (const PurgeCall& call : purgeCalls(kind, schemaVersion))
    for (int e = call.first; e >= call.last; --e) entries.push_back(e);
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  return entries;
}

namespace {

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> unhex(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// A generator name that every dialect takes unquoted.
bool plainName(std::string_view name) {
  if (name.empty() || !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

// The table-file field that holds a column's values exactly.
CdsField fieldOf(const db::ColumnInfo& c, std::string_view table) {
  const int decimals = -c.scale;
  auto numeric = [&](FieldType plain, int precision) {
    return decimals > 0 ? CdsField(c.name, FieldType::Bcd, precision, decimals) : CdsField(c.name, plain);
  };
  switch (c.sqlType) {
    case SQL_SHORT:
      return numeric(FieldType::Int16, 4);
    case SQL_LONG:
      return numeric(FieldType::Int32, 9);
    case SQL_INT64:
      return numeric(FieldType::Int64, 18);
    case SQL_FLOAT:
      return CdsField(c.name, FieldType::Single);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return CdsField(c.name, FieldType::Double);
    case SQL_TYPE_DATE:
      return CdsField(c.name, FieldType::Date);
    case SQL_TYPE_TIME:
      return CdsField(c.name, FieldType::Time);
    case SQL_TIMESTAMP:
      return CdsField(c.name, FieldType::DateTime);
    case SQL_BOOLEAN:
      return CdsField(c.name, FieldType::Bool);
    case SQL_TEXT:
    case SQL_VARYING:
      return CdsField(c.name, FieldType::String, std::max<int>(1, c.length));
    case SQL_BLOB:
      return CdsField(c.name, c.subType == 1 ? FieldType::Memo : FieldType::Blob);
    default:
      throw SafetyCopyError("表 " + std::string(table) + " 的列 " + c.name + " 的类型（" + std::to_string(c.sqlType) +
                            "）不能写入安全副本");
  }
}

std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// Writes the table's rows as one entry; false when the database has no such table.
bool copyTable(db::Database& database, db::Transaction& transaction, std::string_view table,
               const std::string& entryName, ZipWriter& zip, std::int64_t& rows, TableDigest& digest) {
  db::Statement select(database, transaction);
  try {
    select.prepare("select * from " + std::string(table));
  } catch (const db::DatabaseError& e) {
    if (e.sqlCode() == -204) return false;  // no such table: nothing of it to lose
    throw;
  }
  std::vector<CdsField> fields;
  for (const db::ColumnInfo& c : select.columns()) fields.push_back(fieldOf(c, table));
  const TableFileWriter writer(fields);
  zip.beginEntry(entryName);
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
      row.add(v);
      cells.emplace_back(std::move(v));
    }
    row.addTo(digest);
    zip.write(writer.encodeRow(cells));
    ++rows;
  }
  select.close();
  if (rows > 0xFFFFFFFF) throw SafetyCopyError("表 " + std::string(table) + " 的行数超出表文件的上限");
  zip.overwrite(TableFileWriter::kRowCountOffset, le32(static_cast<std::uint32_t>(rows)));
  return true;
}

std::vector<SafetyRecord::Count> readGenerators(db::Database& database, db::Transaction& transaction) {
  std::vector<SafetyRecord::Count> out;
  db::Statement list(database, transaction);
  list.prepare("select rdb$generator_name from rdb$generators where rdb$system_flag is null or rdb$system_flag = 0");
  list.open();
  std::vector<std::string> names;
  while (list.fetch()) {
    const std::string name = trimBlanks(list.value(0).asBytes());
    if (plainName(name)) names.push_back(name);
  }
  list.close();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    db::Statement value(database, transaction);
    value.prepare("select gen_id(" + name + ", 0) from rdb$database");
    value.executeSingleton();
    out.push_back({name, value.value(0).asInt()});
  }
  return out;
}

// A name part that every file system takes: the characters Windows refuses become '_'.
std::string fileNamePart(std::string_view name) {
  std::string out;
  for (char c : name)
    out += std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32 ? '_'
                                                                                                                   : c;
  return out.empty() ? std::string("database") : out;
}

std::string databaseFileName(const std::string& path) {
  const std::size_t sep = path.find_last_of("/\\:");
  return fileNamePart(sep == std::string::npos ? path : path.substr(sep + 1));
}

std::tm localNow() {
  std::tm t{};
  platform::localTime(static_cast<std::int64_t>(std::time(nullptr)), t);
  return t;
}

std::string timeText(const std::tm& t, const char* format) {
  char buf[32] = {};
  std::strftime(buf, sizeof buf, format, &t);
  return buf;
}

std::string withSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != kPathSeparator && folder.back() != '/') folder += kPathSeparator;
  return folder;
}

// A copy's name without the uncommitted mark, and whether it had one.
std::string unmarkedName(std::string_view name, bool* marked = nullptr) {
  const std::string markedEnd = std::string(kUncommittedCopyMark) + ".dat";
  const bool has = name.size() > markedEnd.size() && name.ends_with(markedEnd);
  if (marked) *marked = has;
  return has ? std::string(name.substr(0, name.size() - markedEnd.size())) + ".dat" : std::string(name);
}

// A copy's number among those of the same database and second: 1 for "STEM.dat", N for
// "STEM-N.dat" (marked as uncommitted or not); 0 when `name` is no such name.
long copyNumber(std::string_view markedName, std::string_view stem) {
  const std::string name = unmarkedName(markedName);
  if (name.size() < stem.size() + 4 || !name.starts_with(stem) || !name.ends_with(".dat")) return 0;
  const std::string_view rest = name.substr(stem.size(), name.size() - stem.size() - 4);
  if (rest.empty()) return 1;
  if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-') return 0;
  long n = 0;
  for (char c : rest.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string safetyFileStem(const SafetyRecord& r) {
  const Kind kind = *Kind::fromNumber(r.kind);
  return std::string(KindLetters(kind)) + "-" + databaseFileName(r.database) + "-";
}

}  // namespace

SafetyCopy writeSafetyCopy(db::Database& database, db::Transaction& transaction, Kind kind, int schemaVersion,
                           const std::string& corpCode, const std::string& folder) {
  SafetyCopy copy;
  SafetyRecord& r = copy.record;
  const std::tm now = localNow();
  r.tool = "halvoris " HALVORIS_VERSION;
  r.time = timeText(now, "%Y-%m-%d %H:%M:%S");
  r.kind = kind.number();
  r.database = database.path();
  r.corpCode = corpCode;
  r.schemaGeneration = schemaVersion;

  const std::string dir = withSeparator(folder);
  std::error_code ec;
  fs::create_directories(pathFromNative(dir), ec);
  if (ec) throw SafetyCopyError("不能建立文件夹 " + utf8FromNative(dir) + ": " + ec.message());
  // A second copy within the same second is numbered after every copy of that second, so that
  // the numbers keep the order of the copies.
  const std::string stem = safetyFileStem(r) + timeText(now, "%Y%m%d-%H%M%S");
  long last = 0;
  for (fs::directory_iterator it(pathFromNative(dir), ec), end; !ec && it != end; it.increment(ec))
    last = std::max(last, copyNumber(nativeFromPath(it->path().filename()), stem));
  copy.path = dir + stem + (last == 0 ? std::string() : "-" + std::to_string(last + 1)) +
              std::string(kUncommittedCopyMark) + ".dat";

  std::string step = "建立文件 " + utf8FromNative(copy.path);
  try {
    ZipWriter zip(copy.path);
    for (int entry : purgedEntries(kind, schemaVersion)) {
      const std::string_view table = tableName(kind, entry);
      step = "读取表 " + std::string(table);
      std::int64_t rows = 0;
      TableDigest digest;
      if (copyTable(database, transaction, table, tableFileName(kind, entry), zip, rows, digest)) {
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
    fs::remove(pathFromNative(copy.path), ec);
    throw SafetyCopyError(step + ": " + shownText(e.what()));
  }
  copy.size = fs::file_size(pathFromNative(copy.path), ec);
  return copy;
}

std::future<std::string> fingerprintSafetyCopy(const std::string& path) {
  auto work = [path] { return sha256OfFile(path).value_or(""); };
  try {
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, work);  // no thread to be had: when asked for
  }
}

std::string formatSafetyRecord(const SafetyRecord& r) {
  std::ostringstream o;
  o << "halvoris-safety-copy: 1\n";
  o << "tool: " << r.tool << "\n";
  o << "time: " << r.time << "\n";
  o << "kind: " << r.kind << "\n";
  o << "database: " << utf8FromNative(r.database) << "\n";
  o << "database-hex: " << hex(r.database) << "\n";
  o << "corp-code: " << shownText(r.corpCode) << "\n";
  o << "corp-code-hex: " << hex(r.corpCode) << "\n";
  o << "schema-generation: " << r.schemaGeneration << "\n";
  for (const auto& t : r.tables) o << "table: " << t.name << " " << t.value << "\n";
  for (const auto& g : r.generators) o << "generator: " << g.name << " " << g.value << "\n";
  return o.str();
}

std::optional<SafetyRecord> parseSafetyRecord(std::string_view text) {
  SafetyRecord r;
  bool header = false, database = false, code = false;
  std::istringstream in{std::string(text)};
  std::string line;
  auto count = [](const std::string& v) -> std::optional<SafetyRecord::Count> {
    const std::size_t sp = v.rfind(' ');
    if (sp == std::string::npos || sp == 0) return std::nullopt;
    try {
      std::size_t used = 0;
      const std::string number = v.substr(sp + 1);
      const long long n = std::stoll(number, &used);
      if (used != number.size()) return std::nullopt;
      return SafetyRecord::Count{v.substr(0, sp), n};
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  auto integer = [](const std::string& v) -> std::optional<int> {
    if (v.empty() || v.size() > 3 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    return std::stoi(v);
  };
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "halvoris-safety-copy") {
      header = value == "1";
    } else if (key == "tool") {
      r.tool = value;
    } else if (key == "time") {
      r.time = value;
    } else if (key == "kind") {
      const auto k = integer(value);
      if (!k || !Kind::fromNumber(*k)) return std::nullopt;
      r.kind = *k;
    } else if (key == "database-hex") {
      const auto v = unhex(value);
      if (!v) return std::nullopt;
      r.database = *v;
      database = true;
    } else if (key == "corp-code-hex") {
      const auto v = unhex(value);
      if (!v) return std::nullopt;
      r.corpCode = *v;
      code = true;
    } else if (key == "schema-generation") {
      const auto g = integer(value);
      if (!g) return std::nullopt;
      r.schemaGeneration = *g;
    } else if (key == "table" || key == "generator") {
      const auto c = count(value);
      if (!c) return std::nullopt;
      (key == "table" ? r.tables : r.generators).push_back(*c);
    }
  }
  if (!header || !database || !code || r.kind == 0 || r.schemaGeneration == 0 || r.time.empty()) return std::nullopt;
  return r;
}

std::optional<SafetyRecord> readSafetyRecord(const std::string& path) {
  // Through the reader's checks, as the restore's unpacking will read the same file.
  try {
    const ReportArchive archive(path);
    for (std::size_t i = 0; i < archive.count(); ++i) {
      if (!equalsIgnoringAsciiCase(archive.records()[i].name, kSafetyRecordEntry)) continue;
      const std::optional<ArchiveEntry> entry = archive.entry(i);
      if (!entry || entry->size > (1u << 20)) return std::nullopt;
      EntryStream stream = archive.open(*entry);
      std::string text;
      text.reserve(static_cast<std::size_t>(entry->size));
      char buffer[8192];
      while (const std::size_t n = stream.read(buffer, sizeof buffer)) text.append(buffer, n);
      stream.close();
      return parseSafetyRecord(text);
    }
  } catch (const UnpackFailure&) {
    // No archive, or a damaged one: not a copy that could be restored.
  }
  return std::nullopt;
}

void settleSafetyCopy(SafetyCopy& copy, CopiedRunEnd end, const std::string& spare) {
  std::error_code ec;
  const fs::path file = pathFromNative(copy.path);
  switch (end) {
    case CopiedRunEnd::Unknown:
      return;
    case CopiedRunEnd::AsBefore:
      if (!spare.empty() && fs::equivalent(file, pathFromNative(spare), ec)) return;
      fs::remove(file, ec);
      return;
    case CopiedRunEnd::Committed:
      break;
  }
  bool marked = false;
  const std::string name = unmarkedName(nativeFromPath(file.filename()), &marked);
  if (marked) {
    const fs::path lasting = file.parent_path() / pathFromNative(name);
    // Never over another file: a name taken (by hand) leaves the copy under its mark.
    if (!fs::exists(lasting, ec) && !ec) {
      fs::rename(file, lasting, ec);
      if (!ec) copy.path = nativeFromPath(lasting);
    }
  }
  try {
    pruneSafetyCopies(nativeFromPath(file.parent_path()), copy.record, kSafetyCopiesKept, spare);
  } catch (const std::exception&) {
    // What could not be pruned now goes after a later commit.
  }
}

void pruneSafetyCopies(const std::string& folder, const SafetyRecord& newest, std::size_t keep,
                       const std::string& spare) {
  const std::string stem = safetyFileStem(newest);
  struct Copy {
    std::string time;
    long number;
    bool committed;
    fs::path path;
  };
  std::vector<Copy> copies;
  std::error_code ec;
  for (fs::directory_iterator it(pathFromNative(folder), ec), end; !ec && it != end; it.increment(ec)) {
    bool marked = false;
    const std::string name = unmarkedName(nativeFromPath(it->path().filename()), &marked);
    if (!name.starts_with(stem) || !name.ends_with(".dat") || !it->is_regular_file(ec)) continue;
    const auto record = readSafetyRecord(nativeFromPath(it->path()));
    if (!record || record->kind != newest.kind || record->database != newest.database) continue;
    // The name's own second: "YYYYMMDD-HHMMSS" after the stem.
    const std::size_t secondEnd = stem.size() + 15;
    const long number = name.size() >= secondEnd + 4 ? copyNumber(name, name.substr(0, secondEnd)) : 0;
    copies.push_back({record->time, number, !marked, it->path()});
  }
  // Newest first: by the recorded time, then by the number within that second.
  std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.number > b.number;
  });
  std::size_t committed = 0, oldestKept = copies.size();
  for (std::size_t i = 0; i < copies.size() && committed < keep; ++i)
    if (copies[i].committed && ++committed == keep) oldestKept = i;
  if (committed < keep) return;
  for (std::size_t i = oldestKept + 1; i < copies.size(); ++i) {
    if (!spare.empty() && fs::equivalent(copies[i].path, pathFromNative(spare), ec)) continue;
    fs::remove(copies[i].path, ec);
  }
}

Detail safetyCopyDetail(const SafetyCopy& copy, std::string_view run) {
  return {"安全副本（" + std::string(run) + "前数据库中的数据）: " + utf8FromNative(copy.path),
          "安全副本大小: " + std::to_string(copy.size) + " 字节", "安全副本 SHA-256: " + copy.sha256};
}

Detail safetyRecordDetail(const SafetyRecord& r) {
  Detail d{"安全副本的时间: " + r.time, "数据库: " + utf8FromNative(r.database)};
  int empty = 0;
  for (const auto& t : r.tables)
    if (t.value > 0)
      d.push_back("表 " + t.name + ": " + std::to_string(t.value) + " 行");
    else
      ++empty;
  if (empty > 0) d.push_back("其余 " + std::to_string(empty) + " 个表为空");
  return d;
}

}  // namespace halvoris
