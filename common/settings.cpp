/*
 * Reads settings by walking a RegistryAccessor down from SOFTWARE through the family's key to the
 * edition's key. Each call starts a walk of its own and shares no state with the others. Detection
 * repeats the existence test for each kind and stops at the first hit.
 */
#include "common/settings.h"

#include "common/registry.h"
#include "common/text.h"

namespace halvoris {

namespace {
constexpr std::string_view kSoftware = "SOFTWARE";
constexpr std::string_view kFamily = "MORV";
}  // namespace

std::string ReadSystemSetting(std::string_view valueName, std::string_view editionKey) {
  RegistryAccessor reg;
  if (!reg.openKey(kSoftware, false)) return {};
  // The walk goes on from the deepest key that opened, so these outcomes are not tested.
  reg.openKey(kFamily, true);
  reg.openKey(editionKey, true);
  const auto value = reg.queryValue(valueName);
  // This comes before the type test, so an empty value of a non-string type gives "" and does not
  // throw.
  if (!value || value->data.empty()) return {};
  if (value->type != static_cast<unsigned>(RegType::String) &&
      value->type != static_cast<unsigned>(RegType::ExpandString))
    throw RegistryError("Invalid data type for '" + std::string(valueName) + "'");
  const std::string& d = value->data;
  // Stored strings may carry their terminating NUL: the bytes "ab \0" give "ab". Without a NUL,
  // find returns npos and the whole data is taken.
  return trimBlanks(std::string_view(d).substr(0, d.find('\0')));
}

bool SystemKeyExists(std::string_view editionKey) {
  RegistryAccessor reg;
  if (!reg.openKey(kSoftware, false)) return false;
  reg.openKey(kFamily, true);
  return reg.openKey(editionKey, false);
}

std::optional<Kind> detectInstalledEdition() {
  for (Kind kind : allKinds())
    if (SystemKeyExists(SystemKeys(kind))) return kind;
  return std::nullopt;
}

}  // namespace halvoris
