#pragma once
// Reads the table files of a run in turn, each one while the table before it is written, so that
// the copy does not wait on the disk. At most one file is read ahead.

#include <cstddef>
#include <future>
#include <string>
#include <vector>

#include "import/tablefile/table_file.h"

namespace halvoris {

class TableFilePrefetch {
 public:
  // `paths`: the files the run will ask for, in order; missing ones are passed over.
  explicit TableFilePrefetch(std::vector<std::string> paths);
  ~TableFilePrefetch();  // waits for a load under way
  TableFilePrefetch(const TableFilePrefetch&) = delete;
  TableFilePrefetch& operator=(const TableFilePrefetch&) = delete;

  // The file at `path`, as TableFile::load gives it (its errors included), read ahead when it
  // was the next one expected; then the file after it in the list starts being read.
  tablefile::TableFile take(const std::string& path);
  // The file being read ahead; empty for none.
  std::string aheadPath() const;

 private:
  void loadAfter(std::size_t index);

  std::vector<std::string> paths_;
  std::size_t aheadIndex_ = 0;
  std::string aheadBytes_;   // the file ahead, as read
  std::future<bool> ahead_;  // whether the whole file was read
};

}  // namespace halvoris
