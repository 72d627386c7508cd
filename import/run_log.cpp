/*
 * Builds, formats and stores the record of one import. startRunRecord fills what is known at the
 * start; the caller adds the end time, the hash, the tables and the result before appendRunRecord
 * turns the record into text and writes it. While the log has room the text is appended; otherwise
 * the newest old records and the new one go into a second file that replaces the log. Both ways
 * undo a failed write and report it through the return value.
 */
#include "import/run_log.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/file_time.h"
#include "common/native_path.h"
#include "common/shown_path.h"
#include "common/user_folders.h"
#include "data/client/database.h"
#include "import/run_failure_detail.h"

namespace fs = std::filesystem;

namespace halvoris {

RunRecord startRunRecord(Kind kind, const db::Database& database, const std::string& sourcePath) {
  RunRecord r;
  r.start = nowAsLocalText();
  r.kind = kind.number();
  r.kindCaption = std::string(kindCaption(kind));
  r.database = shownPath(database.path());
  r.report = shownPath(sourcePath);
  std::error_code ec;
  // A size that cannot be read stays unset, and formatRunRecord then leaves it out.
  if (const std::uintmax_t size = fs::file_size(pathFromNative(sourcePath), ec); !ec) r.reportSize = size;
  r.server = serverLine(database);
  return r;
}

std::string formatRunRecord(const RunRecord& r) {
  std::ostringstream o;
  o << kRecordMark << "导入 " << r.start << " 至 " << r.end << (r.succeeded ? " 成功" : " 失败") << "\n";
  o << "企业类型: " << r.kind << " " << r.kindCaption << "\n";
  o << "数据库: " << r.database << "\n";
  if (!r.server.empty()) o << "服务器: " << r.server << "\n";
  o << "数据文件: " << r.report;
  if (r.reportSize) o << "（" << *r.reportSize << " 字节）";
  o << "\n";
  o << "SHA-256: " << (r.reportSha256 ? *r.reportSha256 : std::string("（读不出）")) << "\n";
  for (const TableRecord& t : r.tables) {
    o << "表 " << t.table << ": 读出 " << t.rowsRead << " 行，插入 " << t.rowsInserted << " 行\n";
    if (!t.road.empty()) o << "表 " << t.table << " 的写法: " << t.road << "\n";
  }
  o << "结果: " << r.message << "\n";
  for (const std::string& line : r.detail) o << kDetailCaption << ": " << line << "\n";
  // The record ends with a line break, so the mark of the next one follows a "\n", which is what
  // newestRecords looks for.
  o << "\n";
  return o.str();
}

std::string defaultRunLogPath() { return userStateFolder() + "import.log"; }

namespace {

// The newest whole records of `text` that fit in `budget` bytes.
std::string newestRecords(const std::string& text, std::uintmax_t budget) {
  // Position of the first byte that may be kept; 0 when the whole text fits.
  std::size_t from = text.size() > budget ? text.size() - static_cast<std::size_t>(budget) : 0;
  const std::string mark = "\n" + std::string(kRecordMark);
  if (from == 0 && text.starts_with(kRecordMark)) return text;
  // The search starts one byte early, at the line break before the first byte allowed, so a record
  // that begins exactly there is kept. With budget 0 no mark can be found and nothing is kept.
  const std::size_t at = text.find(mark, from == 0 ? 0 : from - 1);
  return at == std::string::npos ? std::string() : text.substr(at + 1);
}

}  // namespace

bool appendRunRecord(const std::string& path, const RunRecord& record, std::uintmax_t limit,
                     std::string* failure) noexcept {
  auto failed = [&](int error) {
    if (failure) *failure = error ? systemErrorText(error) : std::string("写入失败");
    return false;
  };
  try {
    const std::string text = formatRunRecord(record);
    const fs::path file = pathFromNative(path);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const bool existed = fs::exists(file, ec);
    // The length before the append, to which a failed write is cut back.
    const std::uintmax_t size = existed ? fs::file_size(file, ec) : 0;
    if (ec) return failed(ec.value());
    if (size + text.size() > limit) {
      std::ostringstream old;
      {
        // Closed before the rename below: Windows renames nothing over a file held open.
        std::ifstream in(file, std::ios::binary);
        old << in.rdbuf();
      }
      // The new record counts towards the half: with a limit of 4194304 and a record of 1000
      // bytes, 2096152 bytes are left for old ones. A record of half the limit or more leaves
      // none.
      const std::uintmax_t budget = limit / 2 > text.size() ? limit / 2 - text.size() : 0;
      const std::string kept = newestRecords(old.str(), budget) + text;
      // A whole new file, then one rename: a crash midway leaves the old log, never half a one.
      fs::path temporary = file;
      temporary += ".new";
      {
        // Cleared first, so that an error left by an earlier call is not reported as this one's.
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kept;
        // Closing flushes the buffer, so a full disk may show only now; the stream is tested after
        // it.
        out.close();
        if (!out) {
          const int error = errno;
          fs::remove(temporary, ec);
          return failed(error);
        }
      }
      fs::rename(temporary, file, ec);
      if (ec) {
        // Saved before remove overwrites ec.
        const int error = ec.value();
        fs::remove(temporary, ec);
        return failed(error);
      }
      return true;
    }
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << text;
    out.close();
    if (out) return true;
    const int error = errno;
    // Half a record is cut off again; truncating needs no room on the disk.
    if (existed)
      fs::resize_file(file, size, ec);
    else
      fs::remove(file, ec);
    return failed(error);
  } catch (const std::exception& e) {
    if (failure) *failure = e.what();
    return false;
  } catch (...) {
    return failed(0);
  }
}

// What the server is, which decides the copy's statements: its name, its own version text, and the
// legacy authentication where the server took no other.
std::string serverLine(const db::Database& database) {
  // The empty text makes formatRunRecord leave the server's line out.
  if (!database.connected()) return {};
  const db::ServerInfo& s = database.server();
  std::string line = s.name();
  if (!s.version.empty()) line += "（" + shownText(s.version) + "）";
  if (s.family == db::ServerInfo::Family::Unknown) line += "，只用各版本都接受的语句";
  if (database.usedLegacyAuth()) line += "，旧式认证 Legacy_Auth（服务器不接受 Srp）";
  return line;
}

}  // namespace halvoris
