// Writes the seeds of the report fuzz target: archives of the shapes that other writers produce
// and of those built to harm, made by the project's report builder, one file per shape, into the
// folder given. CTest replays them fresh; fuzz/report_corpus holds a copy to start libFuzzer from.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "common/native_path.h"
#include "testkit/report_builder.h"

namespace fs = std::filesystem;
using namespace halvoris::testkit;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: report_seeds FOLDER\n";
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);

  // The order counts: the shapes below pick entries by number, from 0. Entry 2 is the empty one
  // and the last, which lets into-directory reach the records after it.
  const std::vector<ReportEntry> sample = {
      {"TB_A.cds", "stored table file bytes", ZipMethod::Stored},
      {"数据/TB_B.cds", std::string(3000, 'b') + "end"},
      {"TB_EMPTY.cds", ""},
  };
  const std::string zip = buildReport(sample);
  // A road lays out the archive before a shape alters it: libzip passes it on unchanged,
  // descriptors rewrites it with data descriptors.
  const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> roads = {
      {"libzip", [](const std::string& z) { return z; }},
      {"descriptors", [](const std::string& z) { return relaidOut(z, {.dataDescriptors = true}); }},
  };
  // Each shape turns a whole archive into a variant. In block-after, 64 bytes follow it: the
  // signature of a zip end record and 60 zeros. Each MZ stub is 2 + 510 = 512 bytes.
  const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> shapes = {
      {"plain", [](const std::string& z) { return z; }},
      {"byte-after", [](const std::string& z) { return withBytesAfter(z, "\n"); }},
      {"block-after", [](const std::string& z) { return withBytesAfter(z, "PK\x05\x06" + std::string(60, '\0')); }},
      {"comment-short", [](const std::string& z) { return withComment(z, "report of 2023", 6); }},
      {"comment-long", [](const std::string& z) { return withComment(z, "short", 40); }},
      {"stub-counted", [](const std::string& z) { return withBytesInFront(z, "MZ" + std::string(510, 'S'), true); }},
      {"stub-uncounted", [](const std::string& z) { return withBytesInFront(z, "MZ" + std::string(510, 'S'), false); }},
      {"pk00-counted", [](const std::string& z) { return withBytesInFront(z, "PK00", true); }},
      {"pk00-uncounted", [](const std::string& z) { return withBytesInFront(z, "PK00", false); }},
      {"zip64-end", [](const std::string& z) { return withZip64EndRecord(z, false); }},
      {"zip64-end-broken-classic", [](const std::string& z) { return withZip64EndRecord(z, true); }},
      {"split-first", [](const std::string& z) { return firstVolumeOfSplit(z); }},
      {"split-last", [](const std::string& z) { return lastVolumeOfSplit(z); }},
      {"encrypted", [](const std::string& z) { return withEncryptedFlag(z, 1); }},
      {"crc", [](const std::string& z) { return withBadCrc(z, 1); }},
      {"same-place", [](const std::string& z) { return withSameLocalHeader(z, 1, 0); }},
      {"data-run-on", [](const std::string& z) { return withDataRunningOn(z, 0, 40); }},
      {"into-directory", [](const std::string& z) { return withDataRunningOn(z, 2, 30); }},
  };
  std::vector<std::pair<std::string, std::string>> seeds;
  // Two roads by 18 shapes give 36 seeds, with names such as plain.libzip. The layout runs first,
  // so the shape's change is the last one made to the bytes.
  for (const auto& [road, layOut] : roads)
    for (const auto& [shape, make] : shapes) seeds.emplace_back(shape + "." + road, make(layOut(zip)));
  // The seeds from here on are single cases outside the grid, ten in all, so a full run reports
  // 46.
  seeds.emplace_back("descriptors-unsigned", relaidOut(zip, {.dataDescriptors = true, .descriptorSignature = false}));
  seeds.emplace_back("descriptors-local-crc", relaidOut(zip, {.dataDescriptors = true, .localCrc = true}));
  seeds.emplace_back("zip64-local-extra", relaidOut(zip, {.zip64LocalExtra = true}));
  seeds.emplace_back("zip64-local-descriptors", relaidOut(zip, {.dataDescriptors = true, .zip64LocalExtra = true}));
  // The names start with the signatures of a zip end record and a central directory header, so a
  // search for those bytes also hits inside names. No hex digit may follow the last \x escape
  // directly, or the escape would take it in.
  seeds.emplace_back("signature-names",
                     buildReport({{"PK\x05\x06/TB_A.cds", "one", ZipMethod::Stored, NameForm::Raw},
                                  {"PK\x01\x02\\TB_B.cds", "two", ZipMethod::Deflated, NameForm::Raw}}));
  seeds.emplace_back("name-not-cp936", buildReport({{"ok\xFF\xFF.cds", "b", ZipMethod::Deflated, NameForm::Raw}}));
  // 300 letters plus .cds make 304 bytes, beyond the 255 that common file systems allow for one
  // name.
  seeds.emplace_back("name-too-long", buildReport({{std::string(300, 'n') + ".cds", "a"}}));
  seeds.emplace_back("overlapping-entries", overlappingEntries(16, 65536));
  // The entry holds 100000 zero bytes while its stated size is 100.
  seeds.emplace_back("inflates-past-size",
                     withStatedSize(buildReport({{"TB_A.cds", std::string(100000, '\0')}}), 0, 100));
  // Three files of 4 MiB make 12 MiB, above the 8 MiB of free space the fuzz target grants, though
  // each alone stays below it.
  std::vector<ReportEntry> big;
  for (const char* name : {"TB_A.cds", "TB_B.cds", "TB_C.cds"})
    big.push_back({name, std::string(std::size_t{4} << 20, '\0')});
  seeds.emplace_back("sizes-beyond-free-space", buildReport(big));

  // Writing starts only when every seed is built, so an exception while building one leaves no
  // partial set.
  for (const auto& [name, bytes] : seeds) writeBytes(halvoris::nativeFromPath(folder / (name + ".zip")), bytes);
  std::cout << "wrote " << seeds.size() << " seeds\n";
  return 0;
}
