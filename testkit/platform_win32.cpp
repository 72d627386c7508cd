#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "common/native_path.h"
#include "common/user_folders.h"
#include "testkit/platform.h"

namespace halvoris::testkit {

namespace fs = std::filesystem;

namespace {

// The first call only measures, the second fills. The length is passed explicitly, so no
// terminator is counted. Empty text returns early because the API rejects a length of 0; a failed
// conversion gives an empty string.
std::wstring wideFrom(std::string_view text, UINT codePage) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return w;
}

// One argument as the C runtime splits a command line: quotes around blanks, backslashes
// doubled before a quote.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument is quoted as well, since it would otherwise vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows what they mean. Before a quote they
    // are doubled and one more escapes the quote: one backslash and a quote become three
    // backslashes and a quote. Before other characters they stay as they are.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Backslashes at the end stand before the closing quote, so they are doubled to keep it from
  // being escaped: a folder ending in one backslash gets two.
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

HANDLE openStd(const fs::path& p, bool write) {
  // TRUE makes the handle inheritable; without it the child could not use it as a standard stream.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  const std::wstring name = p.empty() ? std::wstring(L"NUL") : p.wstring();
  HANDLE h = CreateFileW(name.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + nativeFromPath(name));
  return h;
}

// The caller owns the returned process handle and hands it to waitFor(), which closes it.
HANDLE spawn(const ProgramRun& run) {
  // The environment block: the test's own, sorted as Windows wants it, with the run's changes.
  std::map<std::wstring, std::wstring, bool (*)(const std::wstring&, const std::wstring&)> vars(
      [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e; e += wcslen(e) + 1) {
      const std::wstring entry = e;
      // The search starts at 1 because Windows keeps hidden entries such as "=C:=C:\dir", whose
      // names begin with the equals sign.
      const std::size_t eq = entry.find(L'=', 1);
      if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
  }
  // The map ignores case, so a run's "PATH" replaces an inherited "Path" and does not stand beside
  // it.
  for (const auto& [name, value] : run.env) vars[wideFrom(name, CP_ACP)] = wideFrom(value, CP_ACP);
  std::wstring envBlock;
  for (const auto& [name, value] : vars) envBlock += name + L"=" + value + L'\0';
  // Each entry ends with its own null; this further one ends the block.
  envBlock += L'\0';

  std::wstring commandLine = quoted(run.program.wstring());
  for (const std::string& a : run.args) commandLine += L" " + quoted(wideFrom(a, CP_ACP));

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = openStd(run.input, false);
  si.hStdOutput = openStd(run.output, true);
  si.hStdError = openStd(run.errors, true);
  PROCESS_INFORMATION pi{};
  const std::wstring workDir = run.workDir.wstring();
  // CreateProcessW may write into the command line, so it gets the string's own buffer. Handles
  // must be inherited for the three streams to reach the child.
  const BOOL ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                 envBlock.data(), workDir.empty() ? nullptr : workDir.c_str(), &si, &pi);
  // Read before the CloseHandle() calls, which could overwrite it.
  const DWORD error = GetLastError();
  CloseHandle(si.hStdInput);
  CloseHandle(si.hStdOutput);
  CloseHandle(si.hStdError);
  if (!ok) throw std::runtime_error("cannot start " + nativeFromPath(run.program) + ": error " + std::to_string(error));
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

int waitFor(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  // The handle is gone after this, so a process can be waited for only once.
  CloseHandle(process);
  return static_cast<int>(code);
}

}  // namespace

// Both copies: the C runtime's (getenv) and the process's (Win32 readers, child processes).
void setEnv(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}

void unsetEnv(const std::string& name) {
  // For the C runtime, an empty value means removal.
  _putenv_s(name.c_str(), "");
  SetEnvironmentVariableA(name.c_str(), nullptr);
}

// The C runtime's own form of TZ: a name, then the hours to add to local time to get UTC.
void useChinaTimeZone() {
  setEnv("TZ", "CST-8");
  _tzset();
}

// HALVORIS_TEST_TEMP, where set, stands for the temporary folder (as TMPDIR does off Windows): under
// Wine the test script names one that the Linux server's own user can reach.
fs::path makeTempFolder(std::string_view prefix) {
  const wchar_t* chosen = _wgetenv(L"HALVORIS_TEST_TEMP");
  const fs::path base = chosen && *chosen ? fs::path(chosen) : fs::temp_directory_path();
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const fs::path p = base / (std::string(prefix) + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(GetTickCount() + attempt));
    if (CreateDirectoryW(p.wstring().c_str(), nullptr)) return p;
  }
  throw std::runtime_error("cannot create a temporary folder under " + nativeFromPath(base));
}

// Mode bits give only the read-only attribute here: they never stop reading.
bool permissionsBind() { return false; }

bool folderModeBitsBind() { return false; }

// The known folder cannot be moved for one process: the user's own is used, and emptied by the
// tests that use it.
fs::path useUserCacheFolder(const fs::path&) {
  const fs::path folder = pathFromNative(userCacheFolder());
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

void restoreUserCacheFolder() {}

bool librarySearchFollowsPath() { return true; }
void prependLibrarySearchPath(const fs::path& folder) {
  const char* old = std::getenv("PATH");
  setEnv("PATH", nativeFromPath(folder) + (old && *old ? ";" + std::string(old) : std::string()));
}

// No file system of a chosen size can be made here: the tests that need one skip.
bool mountSmallFileSystem(const fs::path&, std::uint64_t) { return false; }
void unmountSmallFileSystem(const fs::path&) {}

bool pinFile(const fs::path& file, bool on) {
  // Lives as long as the program, so a later call can release the handle; it must name the file by
  // the same path. Releasing a file that is not held also counts as success.
  static std::map<fs::path, HANDLE> held;
  if (!on) {
    if (auto it = held.find(file); it != held.end()) {
      CloseHandle(it->second);
      held.erase(it);
    }
    return true;
  }
  // FILE_SHARE_DELETE is left out on purpose: while this handle is open, deleting or renaming the
  // file fails with a sharing violation.
  HANDLE h = CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  held[file] = h;
  return true;
}

std::string nativeText(std::string_view utf8) { return nativeFromPath(fs::path(wideFrom(utf8, CP_UTF8))); }

int runProgram(const ProgramRun& run) { return waitFor(spawn(run)); }

ChildProcess::ChildProcess(const ProgramRun& run) : handle_(reinterpret_cast<std::intptr_t>(spawn(run))) {}
ChildProcess::~ChildProcess() { kill(); }
void ChildProcess::kill() {
  if (handle_ == 0) return;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  // 137 is what the POSIX side reports for SIGKILL (128 + 9). TerminateProcess() does not wait for
  // the end; waitFor() does, and closes the handle.
  TerminateProcess(h, 137);
  waitFor(h);
  handle_ = 0;
}

namespace {
void regedit(const std::vector<std::string>& args) {
  ProgramRun run;
  run.program = "regedit.exe";
  run.args = args;
  if (runProgram(run) != 0) throw std::runtime_error("regedit failed");
}
}  // namespace

void clearRegistry() { RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\MORV"); }

void loadRegistry(const fs::path& file) {
  // An import merges into what is there, so old values must go first.
  clearRegistry();
  // regedit reads a version 5 file as UTF-16LE only; the tests' files may be UTF-8 as off Windows.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  // Matches only single-byte text: a UTF-16LE file starts with its byte-order mark, fails the test
  // and is imported unchanged below.
  if (text.starts_with("Windows Registry Editor Version 5.00")) {
    const std::wstring wide = wideFrom(text, CP_UTF8);
    fs::path converted = file;
    converted += ".utf16.reg";
    std::ofstream out(converted, std::ios::binary);
    out << "\xFF\xFE";
    // Low byte first, as UTF-16LE asks: "W" (0x0057) is written as 57 00.
    for (wchar_t c : wide) out << static_cast<char>(c & 0xFF) << static_cast<char>((c >> 8) & 0xFF);
    // Closed before regedit starts, or text still in the buffer would be missing from the import.
    out.close();
    regedit({"/S", nativeFromPath(converted)});
    return;
  }
  regedit({"/S", nativeFromPath(file)});
}

std::string savedRegistry(const fs::path& file) {
  regedit({"/E", nativeFromPath(file), "HKEY_CURRENT_USER\\SOFTWARE\\MORV"});
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

fs::path currentProgram() {
  // Room for the longest path Windows allows. The returned length leaves out the terminator, and a
  // failure returns 0, which gives an empty path.
  std::wstring buf(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  return fs::path(buf);
}

}  // namespace halvoris::testkit
