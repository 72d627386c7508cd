// A preloaded library (LD_PRELOAD) that makes the writes to chosen files fail as a full or failing disk
// does, inside a real process: the tool's own writes (std::ofstream, stdio) and the embedded database
// engine's page writes alike, since both reach the C library's write calls through the dynamic linker.
//
// Driven by the environment (read once, at the first write), or armed from inside the process by the
// functions at the end (halvoris_write_faults_arm and its kin; testkit/write_faults.h calls them):
//   HALVORIS_FAULT_PATH    files whose full path begins with this (a folder or a file)
//   HALVORIS_FAULT_NAME    files whose name (the last part of the path) contains this
//                          (either or both; with both, a file must match both; with neither, nothing fails)
//   HALVORIS_FAULT_ERRNO   ENOSPC (default), EIO, EACCES, EROFS, EDQUOT or a number
//   HALVORIS_FAULT_AFTER   bytes the matching files may take in all before the fault (default 0); the write
//                          that crosses the budget is cut short at it, as a filling disk does
//   HALVORIS_FAULT_TIMES   how many calls fail before writes succeed again (default 0: the fault lasts)
//   HALVORIS_FAULT_ARM     a file: bytes are counted, and calls fail, only while it exists
//   HALVORIS_FAULT_REPORT  a file to which one line is appended for every call made to fail:
//                          "<call> <errno> <path>", so that a test can tell its fault was met
// Once the budget is spent, fsync, fdatasync, fallocate and posix_fallocate of a matching file fail too
// (each counts as one of TIMES); a growing ftruncate is left alone.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

struct Settings {
  char path[4096] = {};
  char name[256] = {};
  char arm[4096] = {};
  char report[4096] = {};
  int error = ENOSPC;
  long long budget = 0;
  long long times = 0;
};

// All below is guarded by `counting`, but `active`, which lets writes to files of no interest pass
// without a look at their path.
Settings settings;
std::once_flag loaded;
std::mutex counting;
std::atomic<bool> active{false};
long long written = 0;
long long failures = 0;

using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using Pwrite64Fn = ssize_t (*)(int, const void*, size_t, off64_t);
using WritevFn = ssize_t (*)(int, const struct iovec*, int);
using PwritevFn = ssize_t (*)(int, const struct iovec*, int, off_t);
using SyncFn = int (*)(int);
using FallocateFn = int (*)(int, int, off_t, off_t);
using PosixFallocateFn = int (*)(int, off_t, off_t);
using FwriteFn = size_t (*)(const void*, size_t, size_t, FILE*);

template <typename Fn>
Fn next(const char* symbol) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, symbol));
}

void copyEnv(char* to, size_t size, const char* variable) {
  const char* v = getenv(variable);
  if (v) snprintf(to, size, "%s", v);
}

int errorNamed(const char* text) {
  if (!text || !*text) return ENOSPC;
  static const struct {
    const char* name;
    int value;
  } known[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EACCES", EACCES}, {"EROFS", EROFS}, {"EDQUOT", EDQUOT}};
  for (const auto& k : known)
    if (strcmp(text, k.name) == 0) return k.value;
  int n = atoi(text);
  return n > 0 ? n : ENOSPC;
}

void load() {
  copyEnv(settings.path, sizeof settings.path, "HALVORIS_FAULT_PATH");
  copyEnv(settings.name, sizeof settings.name, "HALVORIS_FAULT_NAME");
  copyEnv(settings.arm, sizeof settings.arm, "HALVORIS_FAULT_ARM");
  copyEnv(settings.report, sizeof settings.report, "HALVORIS_FAULT_REPORT");
  settings.error = errorNamed(getenv("HALVORIS_FAULT_ERRNO"));
  if (const char* v = getenv("HALVORIS_FAULT_AFTER")) settings.budget = atoll(v);
  if (const char* v = getenv("HALVORIS_FAULT_TIMES")) settings.times = atoll(v);
  active = settings.path[0] || settings.name[0];
}

// The file behind a descriptor, read anew on every call: descriptors are reused, and the C library
// closes its own without passing here.
bool fileOf(int fd, char* out, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, out, size - 1);
  if (n <= 0) return false;
  out[n] = '\0';
  return out[0] == '/';
}

// Whether a file is one of the fault's, with the lock held (a disarm empties path and name).
bool matchesLocked(const char* file) {
  if (!settings.path[0] && !settings.name[0]) return false;
  if (settings.report[0] && strcmp(file, settings.report) == 0) return false;
  if (settings.path[0] && strncmp(file, settings.path, strlen(settings.path)) != 0) return false;
  if (settings.name[0]) {
    const char* base = strrchr(file, '/');
    base = base ? base + 1 : file;
    if (!strstr(base, settings.name)) return false;
  }
  if (settings.arm[0] && access(settings.arm, F_OK) != 0) return false;
  return true;
}

void report(const char* call, const char* file) {
  if (!settings.report[0]) return;
  static const WriteFn realWrite = next<WriteFn>("write");
  int saved = errno;
  int fd = open(settings.report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    char line[4400];
    int n = snprintf(line, sizeof line, "%s %d %s\n", call, settings.error, file);
    if (n > 0) realWrite(fd, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    close(fd);
  }
  errno = saved;
}

// What becomes of a write of `wanted` bytes: `take` bytes go down (all of them, or fewer at the
// budget's end), or none, take -1, and the call fails with `error`. Whether the file matches, what
// is left of the budget and the errno are settled under one lock, so that an arm or a disarm
// meanwhile cannot make a call fail without an error, or with another fault's.
struct Verdict {
  long long take;
  int error;  // the fault's errno where the file matches (a cut-short write gives it too), else 0
};

Verdict decide(const char* call, int fd, long long wanted) {
  std::call_once(loaded, load);
  if (!active || fd < 0) return {wanted, 0};
  char file[4096];
  if (!fileOf(fd, file, sizeof file)) return {wanted, 0};
  std::lock_guard<std::mutex> lock(counting);
  if (!matchesLocked(file)) return {wanted, 0};
  if (settings.times > 0 && failures >= settings.times) return {wanted, settings.error};
  long long left = settings.budget - written;
  if (left > 0) {
    long long take = wanted < left ? wanted : left;
    written += take;
    return {take, settings.error};
  }
  if (wanted == 0) return {0, settings.error};
  ++failures;
  report(call, file);
  return {-1, settings.error};
}

// A sync or allocation of a matching file fails once the budget is spent: its errno, or 0 when
// the call passes.
int failureAfterBudget(const char* call, int fd) {
  std::call_once(loaded, load);
  if (!active || fd < 0) return 0;
  char file[4096];
  if (!fileOf(fd, file, sizeof file)) return 0;
  std::lock_guard<std::mutex> lock(counting);
  if (!matchesLocked(file)) return 0;
  if (settings.times > 0 && failures >= settings.times) return 0;
  if (written < settings.budget) return 0;
  ++failures;
  report(call, file);
  return settings.error;
}

size_t total(const struct iovec* iov, int count) {
  size_t sum = 0;
  for (int i = 0; i < count; ++i) sum += iov[i].iov_len;
  return sum;
}

// A vector write cut to its first `bytes` bytes, done as one plain write per piece.
template <typename Piece>
ssize_t writeVectorPrefix(const struct iovec* iov, int count, long long bytes, Piece piece) {
  ssize_t done = 0;
  for (int i = 0; i < count && bytes > 0; ++i) {
    size_t len = iov[i].iov_len < static_cast<size_t>(bytes) ? iov[i].iov_len : static_cast<size_t>(bytes);
    ssize_t n = piece(iov[i].iov_base, len, done);
    if (n < 0) return done ? done : -1;
    done += n;
    bytes -= n;
    if (static_cast<size_t>(n) < len) break;
  }
  return done;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
  static const WriteFn real = next<WriteFn>("write");
  const Verdict v = decide("write", fd, static_cast<long long>(count));
  if (v.take < 0) {
    errno = v.error;
    return -1;
  }
  return real(fd, buf, static_cast<size_t>(v.take));
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  static const PwriteFn real = next<PwriteFn>("pwrite");
  const Verdict v = decide("pwrite", fd, static_cast<long long>(count));
  if (v.take < 0) {
    errno = v.error;
    return -1;
  }
  return real(fd, buf, static_cast<size_t>(v.take), offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
  static const Pwrite64Fn real = next<Pwrite64Fn>("pwrite64");
  const Verdict v = decide("pwrite64", fd, static_cast<long long>(count));
  if (v.take < 0) {
    errno = v.error;
    return -1;
  }
  return real(fd, buf, static_cast<size_t>(v.take), offset);
}

ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
  static const WritevFn real = next<WritevFn>("writev");
  static const WriteFn plain = next<WriteFn>("write");
  const size_t wanted = total(iov, iovcnt);
  const Verdict v = decide("writev", fd, static_cast<long long>(wanted));
  if (v.take < 0) {
    errno = v.error;
    return -1;
  }
  if (static_cast<size_t>(v.take) == wanted) return real(fd, iov, iovcnt);
  return writeVectorPrefix(iov, iovcnt, v.take, [&](const void* b, size_t n, ssize_t) { return plain(fd, b, n); });
}

ssize_t pwritev(int fd, const struct iovec* iov, int iovcnt, off_t offset) {
  static const PwritevFn real = next<PwritevFn>("pwritev");
  static const PwriteFn plain = next<PwriteFn>("pwrite");
  const size_t wanted = total(iov, iovcnt);
  const Verdict v = decide("pwritev", fd, static_cast<long long>(wanted));
  if (v.take < 0) {
    errno = v.error;
    return -1;
  }
  if (static_cast<size_t>(v.take) == wanted) return real(fd, iov, iovcnt, offset);
  return writeVectorPrefix(iov, iovcnt, v.take,
                           [&](const void* b, size_t n, ssize_t done) { return plain(fd, b, n, offset + done); });
}

size_t fwrite(const void* buf, size_t size, size_t items, FILE* stream) {
  static const FwriteFn real = next<FwriteFn>("fwrite");
  if (size == 0) return real(buf, size, items, stream);
  const Verdict v = decide("fwrite", fileno(stream), static_cast<long long>(size * items));
  if (v.take < 0) {
    errno = v.error;
    return 0;
  }
  if (static_cast<size_t>(v.take) == size * items) return real(buf, size, items, stream);
  size_t done = real(buf, size, static_cast<size_t>(v.take) / size, stream);
  if (done < items) errno = v.error;
  return done;
}

int fsync(int fd) {
  static const SyncFn real = next<SyncFn>("fsync");
  if (int error = failureAfterBudget("fsync", fd)) {
    errno = error;
    return -1;
  }
  return real(fd);
}

int fdatasync(int fd) {
  static const SyncFn real = next<SyncFn>("fdatasync");
  if (int error = failureAfterBudget("fdatasync", fd)) {
    errno = error;
    return -1;
  }
  return real(fd);
}

int fallocate(int fd, int mode, off_t offset, off_t len) {
  static const FallocateFn real = next<FallocateFn>("fallocate");
  if (int error = failureAfterBudget("fallocate", fd)) {
    errno = error;
    return -1;
  }
  return real(fd, mode, offset, len);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t len) {
  static const FallocateFn real = next<FallocateFn>("fallocate64");
  if (int error = failureAfterBudget("fallocate64", fd)) {
    errno = error;
    return -1;
  }
  return real(fd, mode, offset, len);
}

// posix_fallocate reports its error as its result, not in errno.
int posix_fallocate(int fd, off_t offset, off_t len) {
  static const PosixFallocateFn real = next<PosixFallocateFn>("posix_fallocate");
  if (int error = failureAfterBudget("posix_fallocate", fd)) return error;
  return real(fd, offset, len);
}

int posix_fallocate64(int fd, off64_t offset, off64_t len) {
  static const PosixFallocateFn real = next<PosixFallocateFn>("posix_fallocate64");
  if (int error = failureAfterBudget("posix_fallocate64", fd)) return error;
  return real(fd, offset, len);
}

// Arms the fault from inside the process, as the variables above would (path or name may be null;
// both null disarms), and starts its counts anew.
void halvoris_write_faults_arm(const char* path, const char* name, int error, long long after, long long times) {
  std::call_once(loaded, load);
  std::lock_guard<std::mutex> lock(counting);
  snprintf(settings.path, sizeof settings.path, "%s", path ? path : "");
  snprintf(settings.name, sizeof settings.name, "%s", name ? name : "");
  settings.arm[0] = '\0';
  settings.error = error;
  settings.budget = after;
  settings.times = times;
  written = 0;
  failures = 0;
  active = settings.path[0] || settings.name[0];
}

// How many calls were made to fail since the fault was armed.
long long halvoris_write_faults_met(void) {
  std::lock_guard<std::mutex> lock(counting);
  return failures;
}

}  // extern "C"
