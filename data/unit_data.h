#pragma once
// The data module: the one connection and the one transaction of the process.

#include <memory>
#include <string>

#include "data/client/database.h"

namespace halvoris {

class TDMData {
 public:
  // Loads the client library; throws db::ClientLibraryMissing when it cannot be found.
  TDMData();
  ~TDMData();

  // The login comes from ISC_USER / ISC_PASSWORD (defaults "SYSDBA" / "quillfern").
  void open(const std::string& databaseName);
  // Disconnects when connected: an active transaction is committed first.
  void CloseDatabase();
  bool connected() const;

  // The form's statements take this connection and, when they have none yet, its transaction.
  void BindDataComponents(db::Statement& statement);

  db::ClientLibrary& client() { return *client_; }
  db::Database IBDatabase;
  db::Transaction& IBTransaction;

 private:
  std::shared_ptr<db::ClientLibrary> client_;
};

}  // namespace halvoris
