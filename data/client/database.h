#pragma once
// One connection and its transactions, over the client library.

#include <ibase.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/client/client_library.h"
#include "data/client/database_error.h"
#include "data/client/login.h"
#include "data/client/server_info.h"

namespace halvoris::db {

class Database;
class Statement;

// A transaction over one database: read committed, record version, no wait; no access mode is
// given, so it reads and writes. Nothing ends it but the calls below (and the connection's close).
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();  // rolls back when still active
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void start();
  bool active() const { return handle_ != 0; }
  // The retaining forms keep the transaction, its handle and the prepared statements.
  void commitRetaining();
  void rollbackRetaining();
  // These end it; open cursors of its statements are closed first.
  void commit();
  void rollback();

  Database* database() const { return db_; }
  isc_tr_handle* handle() { return &handle_; }

 private:
  friend class Database;
  void requireActive(const char* what) const;
  const ClientLibrary& lib() const;

  Database* db_;
  isc_tr_handle handle_ = 0;
};

// Whether a path names a database of a server on this machine ("localhost:path",
// "localhost/3051:path", "127.0.0.1:path").
bool reachesLoopbackServer(std::string_view path);

class Database {
 public:
  // Loads the process-wide client library (a missing library throws ClientLibraryError).
  Database();
  explicit Database(std::shared_ptr<ClientLibrary> library);
  ~Database();  // closes, never throws
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Attaches with a parameter block of the user name and the password (no character set, so text
  // travels as raw bytes). A plain path opens the file embedded, "host:path" goes to a server; a
  // server on this machine is asked for an unencrypted wire, and used encrypted when it requires
  // that. A server that refuses the client's own authentication methods ("connection rejected by
  // remote interface", as Firebird 1.5 does) is attached again with Legacy_Auth allowed. Then the
  // server's version is read (server()). An open connection is closed first.
  void open(const std::string& path, const std::string& user, const std::string& password);
  void open(const std::string& path, const DbLogin& login) { open(path, login.user, login.password); }
  bool connected() const { return handle_ != 0; }

  // Commits every active transaction (a failing commit is rolled back instead, without an error),
  // frees every statement of the connection, then detaches. Does nothing when not connected.
  // Where the attachment is lost or its transaction cannot be ended, the handles are given up
  // without an error: the engine discards what was not committed.
  void close();

  // Any thread: cancels the statement the connection is running (it fails with "operation was
  // cancelled"). False where the client library cannot (InterBase) or nothing is connected.
  bool cancelOperation();

  // The dialect statements use: 3, or the database's own when that is lower.
  int dialect() const { return dialect_; }
  int databaseDialect() const { return databaseDialect_; }
  const std::string& path() const { return path_; }

  // What the server is and which statement forms it takes; forms it refuses are dropped from
  // `can` for the rest of the connection (refuse*).
  const ServerInfo& server() const { return server_; }
  void refuseMaxvalue() { server_.can.maxvalue = false; }
  void refuseExpressionParams() { server_.can.expressionParams = false; }
  void refuseBlobAsText() { server_.can.blobAsText = false; }
  // Whether the last attach (successful or not) was made with Legacy_Auth allowed, after the
  // server had refused the client's own methods.
  bool usedLegacyAuth() const { return legacyAuth_; }

  // The connection's default transaction, the one every statement uses unless told otherwise.
  Transaction& transaction() { return *defaultTransaction_; }

  const ClientLibrary& library() const { return *lib_; }
  isc_db_handle* handle() { return &handle_; }
  // Throws unless connected.
  void requireConnected() const;

 private:
  friend class Transaction;
  friend class Statement;
  void add(Transaction* t) { transactions_.push_back(t); }
  void remove(Transaction* t);
  void add(Statement* s) { statements_.push_back(s); }
  void remove(Statement* s);
  void closeCursorsOf(Transaction* t);
  void readDialect();
  void readServer();

  std::shared_ptr<ClientLibrary> lib_;
  isc_db_handle handle_ = 0;
  std::string path_;
  int dialect_ = 3;
  int databaseDialect_ = 3;
  ServerInfo server_;
  bool legacyAuth_ = false;
  std::vector<Transaction*> transactions_;
  std::vector<Statement*> statements_;
  std::unique_ptr<Transaction> defaultTransaction_;
};

}  // namespace halvoris::db
