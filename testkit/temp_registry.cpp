/*
 * Builds the escaped string-value line the same way on each platform and leaves the writing to
 * setRaw.
 */
#include "testkit/temp_registry.h"

namespace halvoris::testkit {

void TempRegistry::set(std::string_view editionKey, std::string_view name, std::string_view value) {
  if (name.empty()) return setRaw(editionKey, {});
  std::string escaped;
  for (char c : value) {
    // The value C:\db goes in as C:\\db.
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  setRaw(editionKey, "\"" + std::string(name) + "\"=\"" + escaped + "\"");
}

}  // namespace halvoris::testkit
