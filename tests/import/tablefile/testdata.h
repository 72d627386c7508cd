#pragma once
// Paths of the shared test data and small helpers of the table-file tests.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace halvoris::tablefile::testing {

inline std::string testdata(const std::string& relative) { return std::string(HALVORIS_TESTDATA_DIR) + "/" + relative; }

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace halvoris::tablefile::testing
