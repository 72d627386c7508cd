#include "import/table_file_prefetch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/native_path.h"

namespace halvoris {

namespace {

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(pathFromNative(path), ec);
}

}  // namespace

TableFilePrefetch::TableFilePrefetch(std::vector<std::string> paths) : paths_(std::move(paths)) {}

TableFilePrefetch::~TableFilePrefetch() {
  if (ahead_.valid()) ahead_.wait();
}

void TableFilePrefetch::loadAfter(std::size_t index) {
  std::size_t next = index + 1;
  while (next < paths_.size() && !exists(paths_[next])) ++next;
  if (next >= paths_.size()) return;
  aheadIndex_ = next;
  auto load = [path = paths_[next]] { return tablefile::TableFile::load(path); };
  try {
    ahead_ = std::async(std::launch::async, load);
  } catch (const std::system_error&) {
    ahead_ = std::async(std::launch::deferred, load);  // no thread to be had: loaded when asked for
  }
}

tablefile::TableFile TableFilePrefetch::take(const std::string& path) {
  if (ahead_.valid() && paths_[aheadIndex_] == path) {
    const std::size_t index = aheadIndex_;
    tablefile::TableFile file = ahead_.get();
    loadAfter(index);
    return file;
  }
  // Not the one ahead (a table that reads another's file, or the first): loaded now.
  tablefile::TableFile file = tablefile::TableFile::load(path);
  const auto at = std::find(paths_.begin(), paths_.end(), path);
  if (!ahead_.valid() && at != paths_.end()) loadAfter(static_cast<std::size_t>(at - paths_.begin()));
  return file;
}

}  // namespace halvoris
