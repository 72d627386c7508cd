// Fuzz target of the report unpacking: any input is unpacked or refused, without a crash, and
// whatever is written lands in the work folder. The free space is capped, as a test may, so that
// no input can write more than a few MiB. Built with libFuzzer when HALVORIS_FUZZ is on;
// otherwise a plain program that replays the files or folders given on its command line
// (replay_main.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "common/folders.h"
#include "common/native_path.h"
#include "import/report/unpack.h"

namespace fs = std::filesystem;

namespace {

// A folder of this process's own, holding the program's folder app/ and the report; removed at exit.
struct Scratch {
  fs::path root;
  Scratch() {
    std::random_device rd;
    root = fs::temp_directory_path() / ("halvoris-report-fuzz-" + std::to_string(rd()));
    fs::create_directories(root / "app");
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const fs::path& scratch() {
  static const Scratch s;
  return s.root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path report = scratch() / "report.dat";
  {
    std::ofstream out(report, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string appDir = halvoris::nativeFromPath(scratch() / "app") + halvoris::kPathSeparator;
  const halvoris::UnpackOutcome outcome =
      halvoris::UnpackReport(appDir, halvoris::nativeFromPath(report), {}, {.freeSpace = std::uint64_t{8} << 20});
  // Nothing but the program's folder and the report beside it.
  for (const auto& e : fs::directory_iterator(scratch()))
    if (e.path().filename() != "app" && e.path().filename() != "report.dat") std::abort();
  for (const auto& e : fs::directory_iterator(scratch() / "app"))
    if (e.path().filename() != "OvindaleTemp") std::abort();
  if (outcome.ok() == outcome.folder.empty()) std::abort();
  return 0;
}
