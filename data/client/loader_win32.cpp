/*
 * Opens the client library through the Windows loader, casting its handle and entry points to the
 * untyped pointers that loader.h declares.
 */
#include <windows.h>

#include "data/client/loader.h"

namespace halvoris::db {

std::vector<std::string> clientLibraryNames() { return {"gds32.dll", "fbclient.dll"}; }

void* openLibrary(const std::string& name) { return reinterpret_cast<void*>(LoadLibraryA(name.c_str())); }

void* findSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace halvoris::db
