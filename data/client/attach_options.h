#pragma once
// What one attach of a database sends: the login. Text travels as raw bytes (no character set);
// how the wire is encrypted and which authentication methods are offered follows from the path
// and the server's answers (Database::open).

#include "data/client/login.h"

namespace halvoris::db {

struct AttachOptions {
  DbLogin login;
};

}  // namespace halvoris::db
