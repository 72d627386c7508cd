// HKEY_CURRENT_USER through the Win32 registry functions.

#include <windows.h>

#include <vector>

#include "common/registry.h"

namespace halvoris {

class RegistryAccessor::Impl {
 public:
  // HKEY_CURRENT_USER is a predefined handle that nothing here opened, so only a key obtained
  // through openKey is closed.
  ~Impl() {
    if (key && key != HKEY_CURRENT_USER) RegCloseKey(key);
  }
  HKEY key = HKEY_CURRENT_USER;
};

RegistryAccessor::RegistryAccessor() : impl_(std::make_unique<Impl>()) {}
RegistryAccessor::~RegistryAccessor() = default;

// Opens `name` relative to the current key and makes it the current one, so successive calls walk
// down the tree. On failure the current key stays as it was.
bool RegistryAccessor::openKey(std::string_view name, bool canCreate) {
  const std::string n(name);
  HKEY next = nullptr;
  LONG rc;
  if (canCreate) {
    DWORD disposition = 0;
    rc = RegCreateKeyExA(impl_->key, n.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &next,
                         &disposition);
  } else {
    rc = RegOpenKeyExA(impl_->key, n.c_str(), 0, KEY_ALL_ACCESS, &next);
  }
  if (rc != ERROR_SUCCESS) return false;
  // The old key is closed only once its child is open; the child's handle does not depend on it.
  if (impl_->key != HKEY_CURRENT_USER) RegCloseKey(impl_->key);
  impl_->key = next;
  return true;
}

std::optional<RegValue> RegistryAccessor::queryValue(std::string_view name) const {
  const std::string n(name);
  DWORD type = 0, size = 0;
  // With a null buffer the call reports only type and size, which sets the buffer for the second
  // call.
  if (RegQueryValueExA(impl_->key, n.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::vector<char> buf(size);
  if (size > 0 && RegQueryValueExA(impl_->key, n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) !=
                      ERROR_SUCCESS)
    return std::nullopt;
  RegValue v;
  v.type = type;
  // The bytes are kept raw, including any terminating NUL.
  v.data.assign(buf.data(), size);
  return v;
}

}  // namespace halvoris
