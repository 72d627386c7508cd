#pragma once
// A transaction of one connection.

#include <ibase.h>

namespace halvoris::db {

class ClientLibrary;
class Database;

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
  // A rollback was asked for and refused: the work was meant to go, so a close never commits it.
  bool rollbackRefused_ = false;
};

}  // namespace halvoris::db
