#pragma once
// What the embedded engine needs from the process before the client library is loaded.

namespace halvoris::db {

// Off Windows the engine keeps its lock files in one folder for the whole machine (the folder
// "firebird" in the system's temporary folder), made by whichever user runs it first and closed to
// the others. Unless FIREBIRD_LOCK already names one, each user gets a private folder,
// "halvoris-firebird" in the named mutexes' folder. Separate lock folders stay safe: in its
// default mode the engine also locks the database file itself, so a second engine instance is
// refused whatever its lock folder. On Windows nothing needs doing.
void prepareEmbeddedEngine();

}  // namespace halvoris::db
