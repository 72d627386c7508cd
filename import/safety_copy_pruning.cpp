/*
 * Settles a safety copy once its run has ended, and removes older copies of the same kind and
 * database. Settling deletes the copy, leaves it alone, or takes the uncommitted mark off its name
 * and then prunes the folder. Pruning reads that mark from the names on disk, so the renaming has
 * to come first for the new copy to count as committed.
 */
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/native_path.h"
#include "import/safety_copy.h"
#include "import/safety_copy_names.h"

namespace halvoris {

namespace fs = std::filesystem;

void settleSafetyCopy(SafetyCopy& copy, CopiedRunEnd end, const std::string& spare) {
  std::error_code ec;
  const fs::path file = pathFromNative(copy.path);
  switch (end) {
    case CopiedRunEnd::Unknown:
      return;
    case CopiedRunEnd::AsBefore:
      // Compared as files, not as text, so another spelling of the spare's path still protects it.
      if (!spare.empty() && fs::equivalent(file, pathFromNative(spare), ec)) return;
      fs::remove(file, ec);
      return;
    case CopiedRunEnd::Committed:
      break;
  }
  bool marked = false;
  const std::string name = unmarkedName(nativeFromPath(file.filename()), &marked);
  if (marked) {
    const fs::path lasting = file.parent_path() / pathFromNative(name);
    // Never over another file: a name taken (by hand) leaves the copy under its mark.
    if (!fs::exists(lasting, ec) && !ec) {
      fs::rename(file, lasting, ec);
      // Changed only after the rename has succeeded, so the path keeps naming the file that
      // exists.
      if (!ec) copy.path = nativeFromPath(lasting);
    }
  }
  try {
    pruneSafetyCopies(nativeFromPath(file.parent_path()), copy.record, kSafetyCopiesKept, spare);
  } catch (const std::exception&) {
    // What could not be pruned now goes after a later commit.
  }
}

void pruneSafetyCopies(const std::string& folder, const SafetyRecord& newest, std::size_t keep,
                       const std::string& spare) {
  const std::string stem = safetyFileStem(newest);
  struct Copy {
    std::string time;
    long number;
    bool committed;
    fs::path path;
  };
  std::vector<Copy> copies;
  std::error_code ec;
  for (fs::directory_iterator it(pathFromNative(folder), ec), end; !ec && it != end; it.increment(ec)) {
    bool marked = false;
    const std::string name = unmarkedName(nativeFromPath(it->path().filename()), &marked);
    if (!name.starts_with(stem) || !name.ends_with(".dat") || !it->is_regular_file(ec)) continue;
    const auto record = readSafetyRecord(nativeFromPath(it->path()));
    // The name only preselects. The record inside decides, so a file without a readable one is
    // neither counted nor removed.
    if (!record || record->kind != newest.kind || record->database != newest.database) continue;
    // The name's own second: "YYYYMMDD-HHMMSS" after the stem.
    const std::size_t secondEnd = stem.size() + 15;
    const long number = name.size() >= secondEnd + 4 ? copyNumber(name, name.substr(0, secondEnd)) : 0;
    copies.push_back({record->time, number, !marked, it->path()});
  }
  // Newest first: by the recorded time, then by the number within that second.
  std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.number > b.number;
  });
  // Uncommitted copies use up none of the quota. With keep 2 and, newest first, committed,
  // uncommitted, committed, uncommitted, committed, oldestKept becomes 2 and the copies at 3 and 4
  // go.
  std::size_t committed = 0, oldestKept = copies.size();
  for (std::size_t i = 0; i < copies.size() && committed < keep; ++i)
    if (copies[i].committed && ++committed == keep) oldestKept = i;
  // With too few committed copies nothing goes, old uncommitted ones included.
  if (committed < keep) return;
  for (std::size_t i = oldestKept + 1; i < copies.size(); ++i) {
    if (!spare.empty() && fs::equivalent(copies[i].path, pathFromNative(spare), ec)) continue;
    fs::remove(copies[i].path, ec);
  }
}

}  // namespace halvoris
