#pragma once
// A database created through the server, so that the file belongs to the server's user.

#include <string>

#include "data/client/client_library.h"
#include "data/client/login.h"
#include "data/client/status.h"

namespace halvoris::db {

inline void createServerDatabase(const std::string& path, const DbLogin& login) {
  auto lib = ClientLibrary::shared();
  ISC_STATUS_ARRAY st;
  isc_db_handle dbh = 0;
  isc_tr_handle trh = 0;
  const std::string create = "CREATE DATABASE 'localhost:" + path + "' USER '" + login.user + "' PASSWORD '" +
                             login.password + "' DEFAULT CHARACTER SET NONE";
  lib->isc_dsql_execute_immediate(st, &dbh, &trh, 0, create.c_str(), 3, nullptr);
  check(*lib, st);
  lib->isc_detach_database(st, &dbh);
  check(*lib, st);
}

}  // namespace halvoris::db
