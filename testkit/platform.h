#pragma once
// What tests need of the platform, in one form for both: environment variables, temporary
// folders, child processes, the registry's import. The differences sit in platform_posix.cpp and
// platform_win32.cpp.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvoris::testkit {

void setEnv(const std::string& name, const std::string& value);
void unsetEnv(const std::string& name);

// An import or restore of this process waits at the step named (e.g. "table-2") until it is asked
// to stop (a minute at most): a request made at that moment meets the run there.
struct PauseRunAt {
  explicit PauseRunAt(const std::string& step) { setEnv("HALVORIS_TEST_PAUSE_AT", step); }
  ~PauseRunAt() { unsetEnv("HALVORIS_TEST_PAUSE_AT"); }
  PauseRunAt(const PauseRunAt&) = delete;
  PauseRunAt& operator=(const PauseRunAt&) = delete;
};

// A new, empty folder under the system's temporary folder, its name starting with `prefix`.
std::filesystem::path makeTempFolder(std::string_view prefix);

// Whether a file's mode bits stop this process from reading it: not for root off Windows, and not
// on Windows, where they give only the read-only attribute.
bool permissionsBind();

// Local time becomes China's (UTC+8, no daylight saving) for the C runtime's conversions.
void useChinaTimeZone();

// Whether a folder without write bits refuses new entries (for users other than root): not on
// Windows, where a folder's read-only attribute is ignored.
bool folderModeBitsBind();

// Points the core's per-user cache folder (userCacheFolder()) into `base` where the platform lets
// a process do so (XDG_CACHE_HOME), and gives the folder the core will use; on Windows it is the
// user's own %LOCALAPPDATA%\Halvoris, created. restoreUserCacheFolder() undoes the change.
std::filesystem::path useUserCacheFolder(const std::filesystem::path& base);
void restoreUserCacheFolder();

// Whether the loader's search path for libraries by name (PATH on Windows) can be changed while
// the program runs (LD_LIBRARY_PATH is read once at start), and the change.
bool librarySearchFollowsPath();
void prependLibrarySearchPath(const std::filesystem::path& folder);

// Makes a file undeletable, even for root (the immutable flag off Windows; on Windows a handle
// held open without delete sharing), or undoes it. False where this cannot be done.
bool pinFile(const std::filesystem::path& file, bool on);

// Mounts a file system of `bytes` bytes (a tmpfs) on the empty folder `at`, so that a test meets a
// real full disk; false where that cannot be done (not root, no right to mount here, Windows).
// unmountSmallFileSystem undoes it.
bool mountSmallFileSystem(const std::filesystem::path& at, std::uint64_t bytes);
void unmountSmallFileSystem(const std::filesystem::path& at);

// A UTF-8 text (a test's literal) in the platform's file-name encoding, as the core takes paths.
std::string nativeText(std::string_view utf8);

using EnvVars = std::vector<std::pair<std::string, std::string>>;

struct ProgramRun {
  std::filesystem::path program;
  std::vector<std::string> args;  // in the platform's file-name encoding, as a command line is
  EnvVars env;                    // added to (or replacing in) the test's own environment
  std::filesystem::path workDir;  // empty: the test's own
  std::filesystem::path input;    // standard input; empty: the null device
  std::filesystem::path output;   // standard output; empty: the null device
  std::filesystem::path errors;   // standard error; empty: the null device
};

// Runs a program to its end and gives its exit code (128 + signal when a signal ended it).
int runProgram(const ProgramRun& run);

// A program started and left running until kill() or the object's end.
class ChildProcess {
 public:
  explicit ChildProcess(const ProgramRun& run);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends the program at once, as a crash or the task manager would, and waits for its end.
  void kill();

 private:
  std::intptr_t handle_ = 0;
};

// The registry as a test sets it: off Windows the file named by HALVORIS_REGISTRY; on Windows
// HKEY_CURRENT_USER, whose family key (SOFTWARE\MORV) `loadRegistry` empties and then fills from
// the file with `regedit /S`, as installers do. `savedRegistry` gives the registry's text as it
// stands (on Windows exported with `regedit /E` into the file, UTF-16LE with a byte-order mark).
void loadRegistry(const std::filesystem::path& file);
std::string savedRegistry(const std::filesystem::path& file);
// Removes the family key (Windows); nothing to do off Windows, where each test has its own file.
void clearRegistry();

// The path of the running test program.
std::filesystem::path currentProgram();

}  // namespace halvoris::testkit
