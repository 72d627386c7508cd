#pragma once
// One connection and its transactions, over the client library.

#include <ibase.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/client/attach_options.h"
#include "data/client/client_library.h"
#include "data/client/database_error.h"
#include "data/client/login.h"
#include "data/client/server_info.h"

namespace halvoris::db {

class Statement;
class Transaction;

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
  void open(const std::string& path, const AttachOptions& options);
  void open(const std::string& path, const std::string& user, const std::string& password) {
    open(path, AttachOptions{{user, password}});
  }
  void open(const std::string& path, const DbLogin& login) { open(path, AttachOptions{login}); }
  bool connected() const { return handle_ != 0; }

  // Commits every active transaction (a failing commit is rolled back instead, without an error;
  // a transaction whose rollback was refused is rolled back again, never committed),
  // frees every statement of the connection, then detaches. Does nothing when not connected.
  // Where the attachment is lost or its transaction cannot be ended, the handles are given up
  // without an error: the engine discards what was not committed.
  void close();

  // Any thread: cancels the statement the connection is running (it fails with "operation was
  // cancelled"). False where the client library cannot (InterBase) or nothing is connected.
  bool cancelOperation();
  // Whether the attachment still answers (false once it is lost: shut down, the network gone).
  bool answers();
  // The run's own thread, once it has stopped: a cancel that came while no statement ran is
  // still pending on the attachment; it is dropped, so that the rollback and the close run.
  void dropPendingCancel();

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
  void refuseReturningBlockRepeats() { server_.can.returningBlockRepeats = false; }
  // The forms the server refused on this connection, in order, with what is done instead.
  void noteRefusal(std::string form, const DatabaseError& e, std::string instead) {
    refusals_.push_back({std::move(form), e.sqlCode(), e.engineCodes(), std::move(instead)});
  }
  const std::vector<Refusal>& refusals() const { return refusals_; }

  // Runs a select of one integer column and one row in a single request, with no statement
  // handle of its own, on the default transaction; nullopt for NULL.
  std::optional<std::int64_t> selectInteger(std::string_view sql);
  // Whether the last attach (successful or not) was made with Legacy_Auth allowed, after the
  // server had refused the client's own methods.
  bool usedLegacyAuth() const { return legacyAuth_; }

  // The connection's default transaction, the one every statement uses unless told otherwise.
  Transaction& transaction();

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
  std::vector<Refusal> refusals_;
  bool legacyAuth_ = false;
  std::vector<Transaction*> transactions_;
  std::vector<Statement*> statements_;
  std::unique_ptr<Transaction> defaultTransaction_;
};

}  // namespace halvoris::db
