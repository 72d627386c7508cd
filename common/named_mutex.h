#pragma once
// A named mutex in the logon's namespace, used as a "does another process run?" token.

#include <string>
#include <string_view>

namespace halvoris {

class NamedMutex {
 public:
  // Creates (or opens) the mutex without taking ownership. alreadyExisted() tells whether
  // another holder had it; a failed creation leaves the object without a handle.
  explicit NamedMutex(std::string_view name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool alreadyExisted() const { return alreadyExisted_; }
  bool valid() const;
  // Release and close; both do nothing without a handle. Safe to call more than once.
  void release();
  void close();

 private:
  bool alreadyExisted_ = false;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

#ifndef _WIN32
// The folder of the lock files: $XDG_RUNTIME_DIR, else a 0700 folder /tmp/halvoris-<uid>.
std::string namedMutexFolder();
#endif

}  // namespace halvoris
