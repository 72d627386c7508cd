#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#ifdef __linux__
#include <sys/mount.h>
#endif
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "common/native_path.h"
#include "common/user_folders.h"
#include "testkit/platform.h"

extern char** environ;

namespace halvoris::testkit {

namespace fs = std::filesystem;

void setEnv(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void unsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

void useChinaTimeZone() {
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
}

fs::path makeTempFolder(std::string_view prefix) {
  // mkdtemp() writes the chosen name over the six X's in place, so `pattern` must be writable and
  // holds the real path afterwards.
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder from " + pattern);
  return pattern;
}

bool permissionsBind() { return ::geteuid() != 0; }

bool folderModeBitsBind() { return true; }

fs::path useUserCacheFolder(const fs::path& base) {
  // Set before userCacheFolder() is asked, so that its answer already reflects `base`.
  setEnv("XDG_CACHE_HOME", base.string());
  return pathFromNative(userCacheFolder());
}

void restoreUserCacheFolder() { unsetEnv("XDG_CACHE_HOME"); }

bool librarySearchFollowsPath() { return false; }
void prependLibrarySearchPath(const fs::path& folder) {
  const char* old = std::getenv("LD_LIBRARY_PATH");
  // No colon is added after an empty old value: the loader would take the empty element for the
  // current folder.
  setEnv("LD_LIBRARY_PATH", folder.string() + (old && *old ? ":" + std::string(old) : std::string()));
}

bool mountSmallFileSystem(const fs::path& at, std::uint64_t bytes) {
#ifdef __linux__
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  return ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
#else
  (void)at;
  (void)bytes;
  return false;
#endif
}

void unmountSmallFileSystem(const fs::path& at) {
#ifdef __linux__
  ::umount2(at.c_str(), MNT_DETACH);
#else
  (void)at;
#endif
}

bool pinFile(const fs::path& file, bool on) {
#ifdef __linux__
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    // Only the immutable bit changes; the file's other flags are written back as they were read.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
#else
  (void)file;
  (void)on;
  return false;
#endif
}

std::string nativeText(std::string_view utf8) { return std::string(utf8); }

namespace {

pid_t spawn(const ProgramRun& run) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // The run's variables come after the inherited ones and so win over those of the same name.
  for (const auto& [name, value] : run.env) vars[name] = value;
  std::vector<std::string> envText, argText{run.program.string()};
  for (const auto& [name, value] : vars) envText.push_back(name + "=" + value);
  argText.insert(argText.end(), run.args.begin(), run.args.end());
  std::vector<char*> envp, argv;
  // Pointers are taken only once the string vectors are complete, since growth could move the
  // texts; both lists must end with a null pointer.
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);

  auto orNull = [](const fs::path& p) { return p.empty() ? std::string("/dev/null") : p.string(); };
  const std::string in = orNull(run.input), out = orNull(run.output), err = orNull(run.errors);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // File actions run in the order they are added, so relative stream paths below are resolved
  // inside workDir.
  if (!run.workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, run.workDir.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argText[0].c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawnp() returns the error number itself, hence `rc` and not errno.
  if (rc != 0) throw std::runtime_error("cannot start " + argText[0] + ": " + std::strerror(rc));
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  // A signal caught by the test merely interrupts the wait, which is then taken up again.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  // A child ended by SIGKILL (9) gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int runProgram(const ProgramRun& run) { return waitFor(spawn(run)); }

ChildProcess::ChildProcess(const ProgramRun& run) : handle_(spawn(run)) {}
ChildProcess::~ChildProcess() { kill(); }
void ChildProcess::kill() {
  if (handle_ == 0) return;
  ::kill(static_cast<pid_t>(handle_), SIGKILL);
  waitFor(static_cast<pid_t>(handle_));
  // Once reaped, the pid may go to another process; the zero keeps the destructor from signalling
  // it after an explicit kill().
  handle_ = 0;
}

void loadRegistry(const fs::path& file) { setEnv("HALVORIS_REGISTRY", file.string()); }

std::string savedRegistry(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void clearRegistry() {}

fs::path currentProgram() { return fs::read_symlink("/proc/self/exe"); }

}  // namespace halvoris::testkit
