/*
 * Wraps a Win32 mutex that is created unowned, so that its existence alone is the signal.
 */
#include <windows.h>

#include "common/named_mutex.h"

namespace halvoris {

NamedMutex::NamedMutex(std::string_view name) {
  const std::string n(name);
  handle_ = CreateMutexA(nullptr, FALSE, n.c_str());
  // Must directly follow CreateMutexA, since another API call in between could overwrite the error
  // code.
  alreadyExisted_ = handle_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}
NamedMutex::~NamedMutex() { close(); }
bool NamedMutex::valid() const { return handle_ != nullptr; }
void NamedMutex::release() {
  if (handle_) ReleaseMutex(static_cast<HANDLE>(handle_));
}
void NamedMutex::close() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

}  // namespace halvoris
