#pragma once
// The data module: the one connection and the one transaction of the process.

#include <memory>
#include <string>

#include "data/client/database.h"
#include "data/client/statement.h"

namespace halvoris {

// The form's database components that the data module attaches.
struct FormDataComponents {
  std::unique_ptr<db::Statement> IBQTest;
  std::unique_ptr<db::Statement> IBQDB;
};

class TDMData {
 public:
  // Loads the client library; throws db::ClientLibraryError when it cannot be found.
  TDMData();
  ~TDMData();  // commits a still-active transaction and closes the connection

  // Attaches with the login of ISC_USER / ISC_PASSWORD (defaults "SYSDBA" / "quillfern").
  void open(const std::string& databaseName);
  // Disconnects when connected: an active transaction is committed first.
  void CloseDatabase();
  bool connected() const { return IBDatabase.connected(); }

  // Gives the form's statements this connection and its transaction; a statement that already
  // has them is left unchanged.
  void BindDataComponents(FormDataComponents& form);

  db::Database IBDatabase;
  db::Transaction& IBTransaction;
};

}  // namespace halvoris
