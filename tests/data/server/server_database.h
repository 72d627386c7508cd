#pragma once
// A database created through the server (testkit::serverPrefix(): localhost, or the server of
// HALVORIS_TEST_SERVER), so that the file belongs to the server's user.

#include <string>

#include "common/kinds.h"
#include "data/client/client_library.h"
#include "data/client/database.h"
#include "data/client/login.h"
#include "data/client/statement.h"
#include "data/client/status.h"
#include "data/client/transaction.h"
#include "testkit/demo_data.h"
#include "testkit/firebird_fixture.h"

namespace halvoris::db {

inline void createServerDatabase(const std::string& path, const DbLogin& login) {
  auto lib = ClientLibrary::shared();
  ISC_STATUS_ARRAY st;
  isc_db_handle dbh = 0;
  isc_tr_handle trh = 0;
  const std::string create = "CREATE DATABASE '" + testkit::serverPrefix() + path + "' USER '" + login.user +
                             "' PASSWORD '" + login.password + "' DEFAULT CHARACTER SET NONE";
  lib->isc_dsql_execute_immediate(st, &dbh, &trh, 0, create.c_str(), 3, nullptr);
  check(*lib, st);
  lib->isc_detach_database(st, &dbh);
  check(*lib, st);
}

// A kind's demo database created and filled through the server.
inline void createServerDemoDatabase(const std::string& path, const DbLogin& login, Kind kind) {
  createServerDatabase(path, login);
  Database d;
  d.open(testkit::serverPrefix() + path, login);
  for (const std::string& s : testkit::demoDatabaseStatements(kind)) {
    Statement ddl(d);
    ddl.prepare(s);
    ddl.execute();
    d.transaction().commitRetaining();
  }
}

}  // namespace halvoris::db
