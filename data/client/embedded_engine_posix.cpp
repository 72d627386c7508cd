#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "common/named_mutex.h"
#include "data/client/embedded_engine.h"

namespace halvoris::db {

void prepareEmbeddedEngine() {
  if (const char* set = std::getenv("FIREBIRD_LOCK"); set && *set) return;
  const std::string runtime = namedMutexFolder();
  if (runtime.empty()) return;  // the engine's own default then
  const std::string folder = runtime + "/halvoris-firebird";
  ::mkdir(folder.c_str(), 0700);  // when it cannot be made, the engine's attach names the folder
  ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
}

}  // namespace halvoris::db
