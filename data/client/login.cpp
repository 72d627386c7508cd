/*
 * Reads the login from the environment at each call, with a default for a variable that is unset
 * or empty.
 */
#include "data/client/login.h"

#include <cstdlib>

namespace halvoris::db {

namespace {

std::string setting(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string(fallback);
}

}  // namespace

DbLogin dbLoginFromEnvironment() { return {setting("ISC_USER", "SYSDBA"), setting("ISC_PASSWORD", "quillfern")}; }

}  // namespace halvoris::db
