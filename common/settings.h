#pragma once
// The editions' settings under HKEY_CURRENT_USER\SOFTWARE\MORV\<edition key>.

#include <optional>
#include <string>
#include <string_view>

#include "common/kinds.h"

namespace halvoris {

// The trimmed text of a string value of the edition's key, or "" when there is none. Creates
// the family's key and the edition's key when they are missing. A value of a non-string type
// throws RegistryError "Invalid data type for '<name>'".
std::string ReadSystemSetting(std::string_view valueName, std::string_view editionKey);

// Whether the edition's key exists. Creates the family's key, never the edition's.
bool SystemKeyExists(std::string_view editionKey);

// The first kind, in kind order, whose edition has a key; none when no edition has one.
std::optional<Kind> detectInstalledEdition();

}  // namespace halvoris
