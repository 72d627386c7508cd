/*
 * Opens the client library with dlopen; RTLD_NOW makes an unresolved symbol fail the load instead
 * of a later call.
 */
#include <dlfcn.h>

#include "data/client/loader.h"

namespace halvoris::db {

std::vector<std::string> clientLibraryNames() { return {"libfbclient.so.2", "libfbclient.so"}; }

void* openLibrary(const std::string& name) { return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace halvoris::db
