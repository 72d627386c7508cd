/*
 * Points XDG_RUNTIME_DIR at the guard's folder; an empty variable counts as unset, and an empty
 * folder changes nothing.
 */
#include <cstdlib>

#include "app/form/runtime_folder.h"
#include "common/named_mutex.h"

namespace halvoris {

void adoptRuntimeFolder() {
  if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set) return;
  if (const std::string folder = namedMutexFolder(); !folder.empty()) ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

}  // namespace halvoris
