#include "data/engine_detail.h"

#include <filesystem>
#include <system_error>

#include "common/native_path.h"
#include "common/shown_path.h"

namespace halvoris {

namespace {

// Engine (gds) codes, as the client library's status vectors carry them.
constexpr long kIoError = 335544344;         // I/O error during "open"
constexpr long kBadDbFormat = 335544323;     // file is not a valid database
constexpr long kWrongOds = 335544379;        // unsupported on-disk structure
constexpr long kLogin = 335544472;           // user name and password are not defined
constexpr long kNetworkError = 335544721;    // unable to complete network request
constexpr long kDeadlock = 335544336;        // deadlock (no-wait update conflict)
constexpr long kLockConflict = 335544345;    // lock conflict on no wait transaction
constexpr long kUpdateConflict = 335544451;  // update conflicts with concurrent update
constexpr long kLockTimeout = 335544510;     // lock time-out on wait transaction
constexpr long kDbInUse = 335544427;         // (object) is in use
constexpr long kNoPrivilege = 335544352;     // no permission for read-write access

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A path with a host part ("server:path", but not a drive letter) is opened by a server.
bool onServer(const std::string& path) {
  const std::size_t colon = path.find(':');
  if (colon == std::string::npos) return false;
  if (startsWithDrive(path)) return path.find(':', 2) != std::string::npos;
  return true;
}

std::string reason(const std::string& path, const std::exception& e) {
  static constexpr const char* kBusy =
      "原因: 该数据库文件正被另一个程序（例如数据库服务器）独占使用，请关闭该程序后再试。";
  static constexpr const char* kMissing = "原因: 数据库文件不存在。";
  static constexpr const char* kNoAccess = "原因: 没有读写该数据库文件的权限。";
  const auto* db = dynamic_cast<const db::DatabaseError*>(&e);
  const std::string_view text = e.what();
  if (path.empty()) return "原因: 没有给出数据库路径。";
  if (!db) return "原因: " + std::string(text);
  if (db->hasEngineCode(kLogin)) return "原因: 数据库拒绝了登录的用户名或密码（ISC_USER / ISC_PASSWORD）。";
  if (db->hasEngineCode(kNetworkError)) return "原因: 无法连接到数据库服务器，请确认服务器已启动、主机名正确。";
  if (db->hasEngineCode(kWrongOds))
    return "原因: 数据库文件的结构版本（ODS）是本数据库引擎不能打开的，请用相应版本的工具转换（gbak 备份后恢复）。";
  if (db->hasEngineCode(kBadDbFormat)) return "原因: 该文件不是数据库文件。";
  if (db->hasEngineCode(kNoPrivilege)) return kNoAccess;
  if (db->hasEngineCode(kIoError)) {
    std::error_code ec;
    if (!onServer(path) && !std::filesystem::exists(pathFromNative(path), ec)) return kMissing;
    if (contains(text, "No such file") || contains(text, "cannot find")) return kMissing;
    if (contains(text, "less than expected")) return "原因: 该文件不是数据库文件，或已损坏（比一个数据库页还短）。";
    if (contains(text, "ermission") || contains(text, "ccess is denied")) return kNoAccess;
    if (contains(text, "busy") || contains(text, "ould block") || contains(text, "another process") ||
        contains(text, "lock"))
      return kBusy;
    return "原因: 无法打开数据库文件。";
  }
  if (db->hasEngineCode(kLockTimeout) || db->hasEngineCode(kDbInUse) || contains(text, "lock")) return kBusy;
  return "原因: 数据库引擎拒绝了连接。";
}

}  // namespace

std::string engineLine(std::string_view message, long sqlCode, long engineCode) {
  // What did not come from the engine (a table file, a conversion of ours) says so by its label.
  if (sqlCode == 0 && engineCode == 0) return "原因: " + std::string(message);
  return "数据库引擎: " + std::string(message) + " (SQLCODE " + std::to_string(sqlCode) + ", 错误码 " +
         std::to_string(engineCode) + ")";
}

std::string engineLine(const std::exception& e) {
  if (const auto* db = dynamic_cast<const db::DatabaseError*>(&e))
    return engineLine(db->what(), db->sqlCode(), db->engineCode());
  return engineLine(e.what(), 0, 0);
}

bool isLockConflict(const db::DatabaseError& e) {
  return e.hasEngineCode(kDeadlock) || e.hasEngineCode(kLockConflict) || e.hasEngineCode(kUpdateConflict);
}

Detail connectionDetail(const std::string& path, const std::exception& e, bool legacyAuth) {
  Detail d{"数据库路径: " + shownPath(path), reason(path, e)};
  if (legacyAuth) d.emplace_back(kLegacyAuthLine);
  if (!path.empty()) d.push_back(engineLine(e));
  return d;
}

}  // namespace halvoris
