/*
 * Creates throw-away Firebird databases, runs SQL on them and removes them again. A private lock
 * folder is set up before main, ahead of any use of the client library. TempDatabase creates its
 * file through the raw client API and attaches once more to change a setting; after that execute,
 * run and query each open a connection of their own with the login kept in the object. The
 * destructor deletes the folder, and run gets its statements from splitSqlScript.
 */
#include "testkit/firebird_fixture.h"

#include <ibase.h>
#include <iberror.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "common/native_path.h"
#include "data/client/client_library.h"
#include "data/client/database.h"
#include "data/client/database_error.h"
#include "data/client/login.h"
#include "data/client/statement.h"
#include "data/client/status.h"
#include "data/client/transaction.h"
#include "testkit/platform.h"

namespace halvoris::testkit {

// The select is only prepared, never executed, as its column names are all that is needed. For
// columns A and B of table T the result is "insert into T (A, B) values (:A, :B)".
void preparePlainInsert(db::Statement& insert, const std::string& table) {
  db::Statement columns(insert.database());
  columns.prepare("select * from " + table + " where 1=0");
  std::string names, markers;
  for (int i = 0; i < columns.columnCount(); ++i) {
    names += (i ? ", " : "") + columns.columnName(i);
    markers += (i ? ", :" : ":") + columns.columnName(i);
  }
  insert.prepare("insert into " + table + " (" + names + ") values (" + markers + ")");
}

namespace fs = std::filesystem;

namespace {

// usePrivateFirebirdLock calls this before it registers removeLockRoot, so the string is
// constructed first and destroyed last, and is still alive when the exit handler reads it.
std::string& lockRoot() {
  static std::string root;
  return root;
}

void removeLockRoot() {
  std::error_code ec;
  // The error_code form does not throw for a file system error; an exception leaving an exit
  // handler would end the process with std::terminate.
  fs::remove_all(lockRoot(), ec);
}

// Doubles each quote so that it cannot end the literal: it's becomes 'it''s'.
std::string sqlLiteral(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

void usePrivateFirebirdLock() {
  static std::once_flag once;
  std::call_once(once, [] {
    lockRoot() = nativeFromPath(makeTempFolder("halvoris-fblock-"));
    const std::string lock = lockRoot() + "/lock";
    fs::create_directory(lock);
    setEnv("FIREBIRD_LOCK", lock);
    std::atexit(removeLockRoot);
  });
}

namespace {
// Before main: nothing can load the client library first, and the folder's removal, registered
// before the engine registers its own shutdown, runs after it.
const bool kPrivateLock = (usePrivateFirebirdLock(), true);
}  // namespace

std::vector<std::string> splitSqlScript(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    if (cur.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(cur);
    cur.clear();
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      // Finds the closing quote; a doubled quote counts as content and is stepped over as a pair.
      // In 'a''b' the index goes 1, 2, 4, 5 and stops at the last quote, so all 6 characters are
      // copied and a ';' among them would not split.
      const std::size_t start = i++;
      while (i < s.size() && !(s[i] == c && (i + 1 >= s.size() || s[i + 1] != c))) i += s[i] == c ? 2 : 1;
      cur.append(s.substr(start, i - start + 1));
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const std::size_t e = s.find("*/", i + 2);
      i = e == std::string_view::npos ? s.size() : e + 1;
    } else if (c == ';') {
      flush();
    } else {
      cur += c;
    }
  }
  // The last statement needs no ';' after it.
  flush();
  return out;
}

std::string serverPrefix() {
  // An empty variable counts as unset.
  const char* host = std::getenv("HALVORIS_TEST_SERVER");
  return std::string(host && *host ? host : "localhost") + ":";
}

bool serverListening() {
  // A server that listens answers even for a file that is not there; without one the client
  // cannot reach the host.
  try {
    db::Database probe;
    probe.open(serverPrefix() + (fs::temp_directory_path() / "halvoris-no-such-database.fdb").string(),
               db::dbLoginFromEnvironment());
    return true;
  } catch (const db::DatabaseError& e) {
    // A refused login or a missing file also proves that a server answered, so only the network
    // error means false.
    return e.engineCode() != isc_network_error;
  }
}

TempDatabase::TempDatabase(int dialect, Road road) : road_(road) {
  usePrivateFirebirdLock();
  folder_ = nativeFromPath(makeTempFolder("halvoris-db-"));
  path_ = folder_ + "/test.fdb";
  user_ = "SYSDBA";
  password_ = "x";  // the embedded engine checks no password
  if (road == Road::Server) {
    // The server runs as its own user, which must reach the folder; it checks the login.
    fs::permissions(folder_, fs::perms::all);
    // Only path_ gets the prefix; folder_ stays a local path for the clean-up, so the server has
    // to see the same file system as this process.
    path_ = serverPrefix() + path_;
    const db::DbLogin login = db::dbLoginFromEnvironment();
    user_ = login.user;
    password_ = login.password;
  }
  try {
    auto lib = db::ClientLibrary::shared();
    ISC_STATUS_ARRAY st;
    // Both handles must start at zero: CREATE DATABASE fills in dbh, and a successful detach
    // zeroes it again for the attach below. The length 0 in the call means that the text ends at
    // its null byte.
    isc_db_handle dbh = 0;
    isc_tr_handle trh = 0;
    const std::string create = "CREATE DATABASE " + sqlLiteral(path_) + " USER " + sqlLiteral(user_) + " PASSWORD " +
                               sqlLiteral(password_) + " DEFAULT CHARACTER SET NONE";
    lib->isc_dsql_execute_immediate(st, &dbh, &trh, 0, create.c_str(), static_cast<unsigned short>(dialect), nullptr);
    db::check(*lib, st);
    lib->isc_detach_database(st, &dbh);
    db::check(*lib, st);

    // Forced writes off: a test database need not survive a power cut, and commits get cheap.
    const std::string &user = user_, &password = password_;
    // After the version byte each item is a code, a one-byte length and the value: SYSDBA is
    // stored as its code, 6 and six letters. User and password can thus have at most 255 bytes
    // each.
    std::string dpb{static_cast<char>(isc_dpb_version1)};
    dpb += {static_cast<char>(isc_dpb_user_name), static_cast<char>(user.size())};
    dpb += user;
    dpb += {static_cast<char>(isc_dpb_password), static_cast<char>(password.size())};
    dpb += password;
    // One value byte, 0 for off. The engine stores this in the database itself, so it holds for
    // later connections too.
    dpb += {static_cast<char>(isc_dpb_force_write), 1, 0};
    if (lib->isc_attach_database(st, static_cast<short>(path_.size()), path_.c_str(), &dbh,
                                 static_cast<short>(dpb.size()), dpb.data()) != 0 &&
        st[1] == isc_connect_reject) {
      // A server of before Firebird 2.0 (the old-server client stands in for one) takes Legacy_Auth only.
      dpb += {static_cast<char>(isc_dpb_config), static_cast<char>(db::kLegacyAuthConfig.size())};
      dpb += db::kLegacyAuthConfig;
      lib->isc_attach_database(st, static_cast<short>(path_.size()), path_.c_str(), &dbh,
                               static_cast<short>(dpb.size()), dpb.data());
    }
    // Judges whichever attach ran last, since both write to the same status array.
    db::check(*lib, st);
    lib->isc_detach_database(st, &dbh);
    db::check(*lib, st);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the folder has to go here; the
    // error_code keeps a failed removal from replacing the original exception.
    std::error_code ec;
    fs::remove_all(folder_, ec);
    throw;
  }
}

TempDatabase::~TempDatabase() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

// The text is prepared whole; run would cut a trigger body at its first ';'.
void TempDatabase::execute(std::string_view sql) const {
  db::Database database;
  database.open(path_, user_, password_);
  db::Statement st(database);
  st.prepare(sql);
  st.execute();
  st.close();
  database.transaction().commit();
}

void TempDatabase::run(std::string_view script) const {
  db::Database database;
  database.open(path_, user_, password_);
  db::Statement st(database);
  for (const std::string& sql : splitSqlScript(script)) {
    st.prepare(sql);
    st.execute();
    // Firebird carries out schema changes at commit, so a later statement can use a table that an
    // earlier one created. When a statement fails, those before it stay committed.
    database.transaction().commit();
  }
}

std::vector<std::vector<std::string>> TempDatabase::query(std::string_view sql) const {
  db::Database database;
  database.open(path_, user_, password_);
  db::Statement st(database);
  st.prepare(sql);
  st.open();
  std::vector<std::vector<std::string>> rows;
  while (st.fetch()) {
    auto& row = rows.emplace_back();
    for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.value(i).isNull() ? "<null>" : st.text(i));
  }
  return rows;
}

}  // namespace halvoris::testkit
