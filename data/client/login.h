#pragma once
// The database login: settings, not constants of the code. The password is never printed.

#include <string>

namespace halvoris::db {

struct DbLogin {
  std::string user;
  std::string password;
};

// ISC_USER (default "SYSDBA") and ISC_PASSWORD (default "quillfern"), the variables that the
// InterBase and Firebird tools read; an empty variable counts as unset.
DbLogin dbLoginFromEnvironment();

}  // namespace halvoris::db
