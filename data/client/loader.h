#pragma once
// Loading a shared library at run time, as the platform does it.

#include <string>
#include <vector>

namespace halvoris::db {

// The client library's names on this platform, in the order they are tried.
std::vector<std::string> clientLibraryNames();

// A handle to the library `name` (a name or a path, as dlopen/LoadLibrary take it); null when it
// does not open.
void* openLibrary(const std::string& name);

// The entry point `name` of an open library; null when it lacks it.
void* findSymbol(void* library, const char* name);

}  // namespace halvoris::db
