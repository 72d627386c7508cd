// Fuzz target of the table-file reader: any input gives an error or a table whose values can
// all be read. Built with libFuzzer when HALVORIS_FUZZ is on; otherwise a plain program that
// replays the files given on its command line (the corpus, through replay_main.cpp), which CTest
// runs.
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
