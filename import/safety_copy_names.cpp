/*
 * Makes and reads the file names of safety copies. A name is built from the kind, the database's
 * file name, the time, a number where needed, and the uncommitted mark before ".dat".
 * safetyFileStem gives the part that copies of one kind and database file name share; newCopyPath
 * adds the rest after looking through the folder.
 */
#include "import/safety_copy_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/file_time.h"
#include "common/folders.h"
#include "common/native_path.h"
#include "common/user_folders.h"

namespace halvoris {

namespace fs = std::filesystem;

std::string defaultSafetyFolder() { return userStateFolder() + "safety" + kPathSeparator; }

namespace {

// A name part that every file system takes: the characters Windows refuses become '_'.
std::string fileNamePart(std::string_view name) {
  std::string out;
  // The cast keeps bytes from 128 up, as in Chinese names, from counting as negative and so as
  // control characters. A name with nothing in it becomes "database".
  for (char c : name)
    out += std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32 ? '_'
                                                                                                                   : c;
  return out.empty() ? std::string("database") : out;
}

std::string databaseFileName(const std::string& path) {
  // The colon also ends a server's name: "srv:C:\data\MAIN.FDB" gives MAIN.FDB and "srv:main"
  // gives main.
  const std::size_t sep = path.find_last_of("/\\:");
  return fileNamePart(sep == std::string::npos ? path : path.substr(sep + 1));
}

}  // namespace

std::string withSeparator(std::string folder) {
  // An empty folder stays empty, since a separator alone would mean the root.
  if (!folder.empty() && folder.back() != kPathSeparator && folder.back() != '/') folder += kPathSeparator;
  return folder;
}

std::string unmarkedName(std::string_view name, bool* marked) {
  const std::string markedEnd = std::string(kUncommittedCopyMark) + ".dat";
  // Something must stand before the mark: "a-uncommitted.dat" becomes "a.dat", while a name that
  // is only the mark and ".dat" is returned unchanged.
  const bool has = name.size() > markedEnd.size() && name.ends_with(markedEnd);
  if (marked) *marked = has;
  return has ? std::string(name.substr(0, name.size() - markedEnd.size())) + ".dat" : std::string(name);
}

long copyNumber(std::string_view markedName, std::string_view stem) {
  const std::string name = unmarkedName(markedName);
  if (name.size() < stem.size() + 4 || !name.starts_with(stem) || !name.ends_with(".dat")) return 0;
  const std::string_view rest = name.substr(stem.size(), name.size() - stem.size() - 4);
  if (rest.empty()) return 1;
  if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-') return 0;
  long n = 0;
  for (char c : rest.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string safetyFileStem(const SafetyRecord& r) {
  // The record must hold a valid kind number, as the result is dereferenced at once.
  const Kind kind = *Kind::fromNumber(r.kind);
  return std::string(KindLetters(kind)) + "-" + databaseFileName(r.database) + "-";
}

std::string newCopyPath(const std::string& dir, const SafetyRecord& r, const std::tm& now) {
  // A second copy within the same second is numbered after every copy of that second, so that
  // the numbers keep the order of the copies.
  const std::string stem = safetyFileStem(r) + localClockText(now, "%Y%m%d-%H%M%S");
  long last = 0;
  std::error_code ec;
  // Both calls take ec, so a folder that cannot be read ends the loop instead of throwing.
  for (fs::directory_iterator it(pathFromNative(dir), ec), end; !ec && it != end; it.increment(ec))
    last = std::max(last, copyNumber(nativeFromPath(it->path().filename()), stem));
  // dir must already end with a separator. A last of 0 adds no number; a last of 2 adds "-3"
  // before the mark.
  return dir + stem + (last == 0 ? std::string() : "-" + std::to_string(last + 1)) + std::string(kUncommittedCopyMark) +
         ".dat";
}

}  // namespace halvoris
