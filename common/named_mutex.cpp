#include "common/named_mutex.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace halvoris {

#ifdef _WIN32

NamedMutex::NamedMutex(std::string_view name) {
  const std::string n(name);
  handle_ = CreateMutexA(nullptr, FALSE, n.c_str());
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

#else

// A lock file per name, held with flock: the kernel frees it when the holder dies, so a killed
// copy never leaves the name taken.
std::string namedMutexFolder() {
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) return x;
  const std::string dir = "/tmp/halvoris-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

NamedMutex::NamedMutex(std::string_view name) {
  std::string file;
  for (char c : name) file += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
  const std::string path = namedMutexFolder() + "/" + file + ".lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;  // no guard, as when the system refuses a mutex
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    alreadyExisted_ = errno == EWOULDBLOCK;
    if (!alreadyExisted_) close();
    // Another holder: keep the descriptor like a handle to an existing mutex, but hold nothing.
  }
}
NamedMutex::~NamedMutex() { close(); }
bool NamedMutex::valid() const { return fd_ >= 0; }
void NamedMutex::release() {}  // ownership is never taken; closing ends the token
void NamedMutex::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

#endif

}  // namespace halvoris
