#pragma once
// Access to the current user's registry. On Windows this is HKEY_CURRENT_USER itself; elsewhere
// a registry file in regedit's export format stands in for it (see registryFilePath()).

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvoris {

enum class RegType : unsigned {
  None = 0,
  String = 1,
  ExpandString = 2,
  Binary = 3,
  Dword = 4,
  MultiString = 7,
  Qword = 11
};

struct RegValue {
  unsigned type = 0;  // the registry's type number (RegType)
  std::string data;   // raw data: strings in the platform's encoding with no terminator
};

class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One accessor per call, rooted at HKEY_CURRENT_USER. Each key is opened relative to the key
// opened before it, like the window layer's registry object; nothing is cached between accessors.
class RegistryAccessor {
 public:
  RegistryAccessor();
  ~RegistryAccessor();
  RegistryAccessor(const RegistryAccessor&) = delete;
  RegistryAccessor& operator=(const RegistryAccessor&) = delete;

  // Opens `name` under the current key; with `canCreate` a missing key is created. On success
  // the opened key becomes the current key.
  bool openKey(std::string_view name, bool canCreate);

  // The value `name` of the current key; empty when it does not exist.
  std::optional<RegValue> queryValue(std::string_view name) const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

#ifndef _WIN32
// $HALVORIS_REGISTRY, else $XDG_CONFIG_HOME/MORV/registry.reg, else ~/.config/MORV/registry.reg.
std::string registryFilePath();
#endif

}  // namespace halvoris
