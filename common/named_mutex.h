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
// The folder of the lock files: $XDG_RUNTIME_DIR, else a 0700 folder /tmp/halvoris-<uid>, made
// when missing. Anyone can make that name first, so it is taken only when it is this user's alone;
// else the lock files go to "run" in the user's cache folder.
std::string namedMutexFolder();

// `candidate`, made (mode 0700) when missing, when it is a folder (not a link) that belongs to this
// user and that no one else can write in; else `fallback`, made with its parents (mode 0700), under
// the same test. "" when neither passes.
std::string privateFolder(const std::string& candidate, const std::string& fallback);
#endif

}  // namespace halvoris
