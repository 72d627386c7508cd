#include "data/client/database.h"

#include <iberror.h>

#include <algorithm>

#include "common/engine_deadline.h"
#include "common/text.h"
#include "data/client/statement.h"
#include "data/client/status.h"
#include "data/client/transaction.h"

namespace halvoris::db {

Database::Database() : Database(ClientLibrary::shared()) {}

Database::Database(std::shared_ptr<ClientLibrary> library)
    : lib_(std::move(library)), defaultTransaction_(std::make_unique<Transaction>(*this)) {}

Database::~Database() {
  try {
    close();
  } catch (...) {
    // A destructor reports nothing; the handle is given up either way.
  }
  for (Statement* s : statements_) s->db_ = nullptr;
  for (Transaction* t : transactions_) t->db_ = nullptr;
}

Transaction& Database::transaction() { return *defaultTransaction_; }

void Database::remove(Transaction* t) { std::erase(transactions_, t); }
void Database::remove(Statement* s) { std::erase(statements_, s); }

void Database::closeCursorsOf(Transaction* t) {
  for (Statement* s : statements_)
    if (s->tr_ == t) s->closeCursor();
}

void Database::requireConnected() const {
  if (!connected()) throw DatabaseError("the database is not connected", 0, 0, "08003");
}

bool reachesLoopbackServer(std::string_view path) {
  const std::size_t colon = path.find(':');
  // "C:" is a drive, not a host; URL forms ("inet://...") are left as they are.
  if (colon == std::string_view::npos || colon < 2 || path.substr(colon, 3) == "://") return false;
  const std::string host = asciiUpper(path.substr(0, std::min(colon, path.find('/'))));
  return host == "LOCALHOST" || host == "127.0.0.1";
}

void Database::open(const std::string& path, const AttachOptions& options) {
  close();
  const std::string& user = options.login.user;
  const std::string& password = options.login.password;
  if (user.size() > 255 || password.size() > 255)
    throw DatabaseError("the user name or the password is longer than 255 bytes", 0, 0, "28000");
  if (path.size() > 32767) throw DatabaseError("the database path is too long", 0, 0, "08001");
  // The parameter block: the user name and the password, and for a server on this machine the
  // request for an unencrypted wire.
  std::string dpb;
  dpb += static_cast<char>(isc_dpb_version1);
  dpb += static_cast<char>(isc_dpb_user_name);
  dpb += static_cast<char>(user.size());
  dpb += user;
  dpb += static_cast<char>(isc_dpb_password);
  dpb += static_cast<char>(password.size());
  dpb += password;

  // Lines of the attachment's own client configuration (isc_dpb_config).
  // Bytes to a server on the loopback never leave the machine: encrypting them protects nothing
  // and cost about a fifth of an import through the server. A server that requires encryption
  // (its default) refuses the plain wire, and the attach is made again without asking for it.
  bool plainWire = reachesLoopbackServer(path);
  legacyAuth_ = false;
  auto attach = [&] {
    std::string block = dpb, config;
    if (plainWire) config = "WireCrypt = Disabled";
    if (legacyAuth_) config += (config.empty() ? "" : "\n") + std::string(kLegacyAuthConfig);
    if (!config.empty()) {
      block += static_cast<char>(isc_dpb_config);
      block += static_cast<char>(config.size());
      block += config;
    }
    ISC_STATUS_ARRAY st;
    isc_db_handle h = 0;
    lib_->isc_attach_database(st, static_cast<short>(path.size()), path.data(), &h, static_cast<short>(block.size()),
                              block.data());
    check(*lib_, st);
    handle_ = h;
  };
  for (int attempt = 0;; ++attempt) {
    try {
      attach();
      break;
    } catch (const DatabaseError& e) {
      if (attempt < 2 && plainWire && e.hasEngineCode(isc_wirecrypt_incompatible)) {
        plainWire = false;
      } else if (attempt < 2 && !legacyAuth_ && e.hasEngineCode(isc_connect_reject)) {
        // The modern methods were offered and refused: an InterBase-era server (Firebird 1.5).
        legacyAuth_ = true;
      } else {
        throw;
      }
    }
  }
  path_ = path;
  try {
    readDialect();
    readServer();
  } catch (...) {
    close();
    throw;
  }
}

void Database::readDialect() {
  static const ISC_SCHAR kItems[] = {isc_info_db_sql_dialect, isc_info_end};
  ISC_SCHAR buf[32] = {};
  ISC_STATUS_ARRAY st;
  lib_->isc_database_info(st, &handle_, sizeof kItems, kItems, sizeof buf, buf);
  check(*lib_, st);
  // Servers that do not know the item predate dialects: dialect 1.
  databaseDialect_ = 1;
  if (buf[0] == isc_info_db_sql_dialect) {
    const auto len = static_cast<short>(lib_->isc_vax_integer(buf + 1, 2));
    databaseDialect_ = static_cast<int>(lib_->isc_vax_integer(buf + 3, len));
  }
  dialect_ = std::min(3, databaseDialect_);
}

void Database::readServer() {
  // A server that does not know Firebird's own item answers it with an error item, or, as an
  // older one may, fails the call: then it is asked for the InterBase item alone.
  static const ISC_SCHAR kBoth[] = {isc_info_isc_version, isc_info_firebird_version, isc_info_end};
  static const ISC_SCHAR kIsc[] = {isc_info_isc_version, isc_info_end};
  ISC_SCHAR buf[512] = {};
  ISC_STATUS_ARRAY st;
  VersionAnswers answers;
  if (lib_->isc_database_info(st, &handle_, sizeof kBoth, kBoth, sizeof buf, buf) == 0) {
    answers = parseVersionAnswers(std::string_view(buf, sizeof buf));
  } else if (lib_->isc_database_info(st, &handle_, sizeof kIsc, kIsc, sizeof buf, buf) == 0) {
    answers = parseVersionAnswers(std::string_view(buf, sizeof buf));
  }
  server_ = serverFromVersions(answers.isc, answers.firebird);
}

std::optional<std::int64_t> Database::selectInteger(std::string_view sql) {
  requireConnected();
  if (sql.size() > 65535) throw DatabaseError("statement text longer than 65535 bytes", -104, 0, "42000");
  Transaction& tr = transaction();
  if (!tr.active()) tr.start();
  // One output variable of the client's own type: the engine converts its value into it.
  alignas(XSQLDA) char storage[XSQLDA_LENGTH(1)] = {};
  auto* out = reinterpret_cast<XSQLDA*>(storage);
  out->version = SQLDA_VERSION1;
  out->sqln = out->sqld = 1;
  std::int64_t value = 0;
  short indicator = 0;
  out->sqlvar[0].sqltype = SQL_INT64 | 1;
  out->sqlvar[0].sqllen = sizeof value;
  out->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&value);
  out->sqlvar[0].sqlind = &indicator;
  ISC_STATUS_ARRAY st;
  lib_->isc_dsql_exec_immed2(st, &handle_, tr.handle(), static_cast<unsigned short>(sql.size()), sql.data(),
                             static_cast<unsigned short>(dialect_), nullptr, out);
  check(*lib_, st);
  if (indicator < 0) return std::nullopt;
  return value;
}

bool Database::cancelOperation() {
  if (!lib_->fb_cancel_operation || !connected()) return false;
  ISC_STATUS_ARRAY st;
  return lib_->fb_cancel_operation(st, &handle_, fb_cancel_raise) == 0;
}

bool Database::answers() {
  if (!connected()) return false;
  static const ISC_SCHAR kItems[] = {isc_info_db_sql_dialect, isc_info_end};
  ISC_SCHAR buf[32] = {};
  ISC_STATUS_ARRAY st;
  return lib_->isc_database_info(st, &handle_, sizeof kItems, kItems, sizeof buf, buf) == 0 || !lostAttachment(st);
}

void Database::dropPendingCancel() {
  if (!lib_->fb_cancel_operation || !connected()) return;
  ISC_STATUS_ARRAY st;
  lib_->fb_cancel_operation(st, &handle_, fb_cancel_disable);
  lib_->fb_cancel_operation(st, &handle_, fb_cancel_enable);
}

void Database::close() {
  if (!connected()) return;
  const EngineDeadline bound("数据库引擎没有在限定的时间内关闭数据库连接");
  bool leftOpen = false;
  for (Transaction* t : transactions_) {
    if (!t->active()) continue;
    closeCursorsOf(t);
    ISC_STATUS_ARRAY st;
    // Work whose rollback was refused was meant to go: it is undone again, never committed.
    if (t->rollbackRefused_ || lib_->isc_commit_transaction(st, &t->handle_) != 0) {
      // The work cannot be kept: undo it, and report nothing.
      if (lib_->isc_rollback_transaction(st, &t->handle_) != 0) leftOpen = true;
    }
    t->handle_ = 0;
  }
  for (Statement* s : statements_) s->releaseHandle();
  ISC_STATUS_ARRAY st;
  lib_->isc_detach_database(st, &handle_);
  handle_ = 0;
  path_.clear();
  server_ = ServerInfo{};
  refusals_.clear();
  // A lost attachment cannot be detached, nor one whose transaction would not end: the handle is
  // given up, and the engine discards the uncommitted work when the attachment goes.
  if (leftOpen || st[1] == isc_open_trans || lostAttachment(st)) return;
  check(*lib_, st);
}

}  // namespace halvoris::db
