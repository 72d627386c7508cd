/*
 * Derives from the environment, read afresh on each call, which server's refusals tests should
 * expect.
 */
#include "old_server.h"

#include <cstdlib>

namespace halvoris::testkit {

std::string oldServerProfile() {
  const char* profile = std::getenv("HALVORIS_OLD_SERVER");
  return profile && std::getenv("HALVORIS_FBCLIENT") ? profile : "";
}

// The prefix test also takes "fb15-unannounced"; an empty profile gives false.
bool oldServerTakesOnlyLegacyAuth() {
  const std::string p = oldServerProfile();
  return p.starts_with("fb15") || p == "ib6";
}

}  // namespace halvoris::testkit
