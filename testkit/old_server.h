#pragma once
// Which server the old-server client library (old_server_client.cpp) stands in for, for tests whose
// expectations follow it.

#include <string>

namespace halvoris::testkit {

// The profile the tests run through (HALVORIS_OLD_SERVER: "fb21", "ib6", "fb20-unannounced", ...),
// or "" when they do not run through the stand-in (no HALVORIS_FBCLIENT).
std::string oldServerProfile();

// Whether that server takes the legacy authentication only (Firebird 1.5 and InterBase 6): a
// server attach then has to offer Legacy_Auth.
bool oldServerTakesOnlyLegacyAuth();

}  // namespace halvoris::testkit
