// Fuzz target of the table-file reader: any input gives an error or a table whose values can
// all be read. Built with libFuzzer when HALVORIS_FUZZ is on; otherwise a plain program that
// replays the files given on its command line (the corpus), which CTest runs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "import/tablefile/table_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using halvoris::tablefile::TableFile;
  using halvoris::tablefile::TableFileError;
  try {
    TableFile t = TableFile::fromBuffer(std::string(reinterpret_cast<const char*>(data), size));
    for (t.first(); !t.eof(); t.next())
      for (int f = 0; f < static_cast<int>(t.fields().size()); ++f) {
        try {
          t.value(f);
          t.text(f);
          t.integer(f);
        } catch (const TableFileError&) {
        }
      }
  } catch (const TableFileError&) {
  }
  return 0;
}

#ifndef HALVORIS_LIBFUZZER
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::filesystem::path> paths;
    if (std::filesystem::is_directory(argv[i])) {
      for (const auto& e : std::filesystem::directory_iterator(argv[i]))
        if (e.is_regular_file()) paths.push_back(e.path());
    } else {
      paths.emplace_back(argv[i]);
    }
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      const std::string bytes = s.str();
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++files;
    }
  }
  std::cout << "replayed " << files << " inputs\n";
  return files > 0 ? 0 : 1;
}
#endif
