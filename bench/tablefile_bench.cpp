// Benchmark of the table-file reader: writes a table file of about 100 MB (a million rows of
// mixed fields), then times (a) reading the file's bytes once and (b) loading it and reading
// every field of every row as a variant, and prints both, their ratio and the peak memory.
//
//   bench_tablefile [ROWS] [PATH]      (defaults: 1000000, a file in the temporary folder)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "import/tablefile/table_file.h"
#include "testkit/tablefile_writer.h"

using namespace halvoris;
using FT = tablefile::FieldType;
using testkit::Cell;

namespace {

void writeTable(const std::string& path, std::uint32_t rows) {
  testkit::TableFileWriter w({{"ID", FT::Int32},
                              {"CODE", FT::String, 20},
                              {"NAME", FT::String, 60},
                              {"AMOUNT", FT::Double},
                              {"PRICE", FT::Bcd, 15, 2},
                              {"DAY", FT::Date},
                              {"STAMP", FT::DateTime},
                              {"FLAG", FT::Bool},
                              {"QTY", FT::Int16},
                              {"NOTE", FT::Memo}});
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string head = w.head(rows);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  const std::string name =
      "\xBA\xBC\xD6\xDD\xCA\xD0\xC4\xB3\xC4\xB3\xB7\xBF\xB5\xD8\xB2\xFA\xBF\xAA\xB7\xA2"
      "\xD3\xD0\xCF\xDE\xB9\xAB\xCB\xBE";  // 28 bytes of GBK
  for (std::uint32_t r = 0; r < rows; ++r) {
    Decimal price;
    Decimal::parse(std::to_string(r % 100000) + "." + std::to_string(10 + r % 90), price);
    const Date day{730000 + static_cast<std::int32_t>(r % 5000)};
    std::vector<Cell> cells = {static_cast<int>(r),
                               Value::text("C" + std::to_string(1000000 + r)),
                               Value::text(name + std::to_string(r % 100)),
                               r * 0.25,
                               Value(price),
                               Value(day),
                               Value(DateTime{day, Time::fromHms(static_cast<int>(r % 24), 30, 15, 250)}),
                               r % 3 == 0,
                               static_cast<int>(r % 30000),
                               r % 10 == 0 ? Cell::null() : Cell(Value::text("note " + std::to_string(r)))};
    const std::string row = w.encodeRow(cells);
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// (a) the file's bytes, read once into memory, as the reader itself reads them
double readBytes(const std::string& path, std::size_t& checksum) {
  const auto t0 = std::chrono::steady_clock::now();
  std::ifstream in(path, std::ios::binary);
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  checksum += static_cast<unsigned char>(bytes[size / 2]);
  return seconds(t0);
}

// (b) load, then every field of every row as a variant
double readTable(const std::string& path, std::size_t& checksum) {
  const auto t0 = std::chrono::steady_clock::now();
  tablefile::TableFile t = tablefile::TableFile::load(path);
  const int fields = static_cast<int>(t.fields().size());
  for (t.first(); !t.eof(); t.next())
    for (int f = 0; f < fields; ++f) checksum += static_cast<std::size_t>(t.value(f).type());
  return seconds(t0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t rows = argc > 1 ? static_cast<std::uint32_t>(std::stoul(argv[1])) : 1000000;
  const std::string path =
      argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "bench_tablefile.cds").string();
  try {
    writeTable(path, rows);
    const auto size = std::filesystem::file_size(path);
    std::size_t checksum = 0;
    readBytes(path, checksum);  // warm the page cache so that both runs read from memory
    double a = 1e9, b = 1e9;
    for (int i = 0; i < 3; ++i) {
      a = std::min(a, readBytes(path, checksum));
      b = std::min(b, readTable(path, checksum));
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    const double fileMb = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("file: %u rows, %.1f MB\n", rows, fileMb);
    std::printf("(a) read bytes:           %.3f s\n", a);
    std::printf("(b) load + every value:   %.3f s\n", b);
    std::printf("ratio (b)/(a):            %.2f (target <= 8)\n", b / a);
    std::printf("peak memory:              %.1f MB (target < %.1f MB = file + 32 MB)\n", peakMb, fileMb + 32);
    std::printf("checksum %zu\n", checksum);
    std::filesystem::remove(path);
    return b / a <= 8 && peakMb < fileMb + 32 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "bench_tablefile: " << e.what() << '\n';
    return 2;
  }
}
