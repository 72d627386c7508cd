#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/named_mutex.h"
#include "common/user_folders.h"

namespace halvoris {

namespace {

bool ownedPrivateFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

}  // namespace

std::string privateFolder(const std::string& candidate, const std::string& fallback) {
  ::mkdir(candidate.c_str(), 0700);
  if (ownedPrivateFolder(candidate)) return candidate;
  std::error_code ec;
  std::filesystem::create_directories(fallback, ec);
  ::chmod(fallback.c_str(), 0700);  // made under the umask; chmod of another's folder fails
  if (ownedPrivateFolder(fallback)) return fallback;
  return "";
}

std::string namedMutexFolder() {
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) return x;
  return privateFolder("/tmp/halvoris-" + std::to_string(::getuid()), userCacheFolder() + "run");
}

// A lock file per name, held with flock: the kernel frees it when the holder dies, so a killed
// copy never leaves the name taken.
NamedMutex::NamedMutex(std::string_view name) {
  std::string file;
  for (char c : name) file += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
  const std::string folder = namedMutexFolder();
  if (folder.empty()) return;  // no private place for it: no guard, as when the system refuses a mutex
  const std::string path = folder + "/" + file + ".lock";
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

}  // namespace halvoris
