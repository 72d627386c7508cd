#include "common/folders.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/native_path.h"
#include "common/text.h"

namespace fs = std::filesystem;

namespace halvoris {

namespace {

fs::path withoutTrailingSeparator(const std::string& path) {
  std::string p = path;
  if (!p.empty() && (p.back() == kPathSeparator || p.back() == '/')) p.pop_back();
  return pathFromNative(p);
}

}  // namespace

void ClearFolder(const std::string& path) {
  const fs::path top = withoutTrailingSeparator(path);
  std::error_code ec;
  if (top.empty() || !fs::is_directory(top, ec)) return;

  // Walk with our own stack so that deep trees cannot exhaust the call stack, and read each
  // folder's listing completely before deleting from it.
  std::vector<fs::path> folders{top};
  while (!folders.empty()) {
    const fs::path folder = std::move(folders.back());
    folders.pop_back();
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeEc;
      const fs::file_status st = it->symlink_status(typeEc);
      if (typeEc) continue;
      if (st.type() == fs::file_type::directory)
        folders.push_back(it->path());
      else
        files.push_back(it->path());
    }
    ec.clear();
    for (const fs::path& f : files) {
      std::error_code removeEc;
      fs::remove(f, removeEc);  // a file that cannot be deleted stays
    }
  }
}

std::string fileInFolder(const std::string& folder, std::string_view name) {
  std::string exact = folder + std::string(name);
  std::error_code ec;
  if (fs::is_regular_file(pathFromNative(exact), ec)) return exact;
  const std::string wanted = asciiUpper(name);
  for (fs::directory_iterator it(pathFromNative(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string stored = nativeFromPath(it->path().filename());
    std::error_code typeEc;
    if (asciiUpper(stored) == wanted && it->is_regular_file(typeEc)) return folder + stored;
  }
  return exact;
}

void removeEmptyFolder(const std::string& path) {
  const fs::path p = withoutTrailingSeparator(path);
  std::error_code ec;
  if (p.empty() || fs::symlink_status(p, ec).type() != fs::file_type::directory) return;
  fs::remove(p, ec);  // fails, harmlessly, when the folder still holds something
}

}  // namespace halvoris
