#pragma once
// The window's runtime folder, for Qt as for the guard.

namespace halvoris {

// Off Windows, a login without a session manager has no XDG_RUNTIME_DIR: Qt then warns on every
// start and makes a folder of its own in /tmp. The guard's private folder serves both instead.
// Does nothing on Windows or when the variable is set.
void adoptRuntimeFolder();

}  // namespace halvoris
