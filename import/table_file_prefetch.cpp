#include "import/table_file_prefetch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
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

std::string TableFilePrefetch::aheadPath() const { return ahead_.valid() ? paths_[aheadIndex_] : std::string(); }

void TableFilePrefetch::loadAfter(std::size_t index) {
  std::size_t next = index + 1;
  while (next < paths_.size() && !exists(paths_[next])) ++next;
  if (next >= paths_.size()) return;
  aheadIndex_ = next;
  // The buffer is allocated here and only filled by the other thread: memory of another thread's
  // heap is not given back to this one, and a run's peak would hold both.
  std::error_code ec;
  const auto size = std::filesystem::file_size(pathFromNative(paths_[next]), ec);
  aheadBytes_.assign(ec ? 0 : static_cast<std::size_t>(size), '\0');
  auto read = [path = paths_[next], data = aheadBytes_.data(), n = aheadBytes_.size()] {
    std::ifstream in(pathFromNative(path), std::ios::binary);
    return n > 0 && in.read(data, static_cast<std::streamsize>(n)) && in.peek() == std::char_traits<char>::eof();
  };
  try {
    ahead_ = std::async(std::launch::async, read);
  } catch (const std::system_error&) {
    ahead_ = std::async(std::launch::deferred, read);  // no thread to be had: read when asked for
  }
}

tablefile::TableFile TableFilePrefetch::take(const std::string& path) {
  if (ahead_.valid() && paths_[aheadIndex_] == path) {
    bool read = false;
    try {
      read = ahead_.get();
    } catch (const std::exception&) {
    }
    std::string bytes = std::move(aheadBytes_);
    loadAfter(aheadIndex_);
    // Any trouble: the file is loaded the ordinary way, whose error is the one to report.
    if (read) {
      try {
        return tablefile::TableFile::fromBuffer(std::move(bytes));
      } catch (const tablefile::TableFileError&) {
      }
    }
    return tablefile::TableFile::load(path);
  }
  // Not the one ahead (a table that reads another's file, or the first): loaded now.
  tablefile::TableFile file = tablefile::TableFile::load(path);
  const auto at = std::find(paths_.begin(), paths_.end(), path);
  if (at == paths_.end()) return file;
  const auto index = static_cast<std::size_t>(at - paths_.begin());
  // A file ahead that the run has gone past is never asked for: it goes, and the one after this is read.
  if (ahead_.valid() && aheadIndex_ <= index) {
    ahead_.wait();
    ahead_ = {};
    aheadBytes_ = std::string();
  }
  if (!ahead_.valid()) loadAfter(index);
  return file;
}

}  // namespace halvoris
