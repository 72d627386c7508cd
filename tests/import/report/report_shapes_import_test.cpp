// A report that another tool re-packed imports exactly as the edition's own does; one built to
// harm is refused with the damaged-file message and a cause that says why, the database as it
// was. Real imports into a real database, of reports made by the project's report builder.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "testkit/report_builder.h"
#include "tests/import/harness.h"

namespace halvoris::test {
namespace {

namespace fs = std::filesystem;
using testkit::NameForm;
using testkit::ReportEntry;
using testkit::ZipMethod;

constexpr Kind kKind = Kind::Demol;

// The demo report less the last row of every table of more than one: an import of it changes
// the demo database, so an import that did not happen shows.
const std::vector<ReportEntry>& tableFiles() {
  static const std::vector<ReportEntry> entries = [] {
    testkit::ReportContent content = testkit::demoReportContent(kKind);
    std::vector<ReportEntry> out;
    for (auto& [entry, rows] : content.rows) {
      if (rows.size() > 1) rows.pop_back();
      out.push_back({tableFileName(kKind, entry),
                     testkit::tableFileBytes(content.tables[static_cast<std::size_t>(entry - 1)], rows)});
    }
    return out;
  }();
  return entries;
}

// What the database holds after the plain report was imported.
const Snapshot& importedSnapshot() {
  static const Snapshot snapshot = [] {
    Harness h(kKind);
    const Snapshot before = h.snapshot();
    EXPECT_TRUE(h.import(testkit::buildReport(tableFiles()))) << h.result.reason;
    EXPECT_NE(h.snapshot(), before);
    return h.snapshot();
  }();
  return snapshot;
}

std::string plain() { return testkit::buildReport(tableFiles()); }
std::string withDescriptors() { return testkit::relaidOut(plain(), {.dataDescriptors = true}); }

struct ShapeCase {
  const char* label;
  std::function<std::string()> report;
  std::vector<std::string> cause = {};  // empty: imported; else words of the refusal's detail
  bool nothingWritten = false;          // refused before the first entry was written
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

class ReportShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ReportShapes, ImportExactlyOrRefuseWithTheCause) {
  const ShapeCase& c = GetParam();
  const Snapshot& imported = importedSnapshot();
  Harness h(kKind);
  const Snapshot before = h.snapshot();
  const bool ok = h.import(c.report());
  if (c.cause.empty()) {
    ASSERT_TRUE(ok) << h.lastMessage() << "\n" << h.detailText();
    EXPECT_EQ(h.lastMessage(), "数据导入成功！");
    EXPECT_EQ(h.snapshot(), imported);
    return;
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(h.lastMessage(), "数据文件已经损坏，数据导入失败！");
  EXPECT_EQ(h.missingFromDetail(c.cause), "") << h.detailText();
  EXPECT_EQ(h.snapshot(), before);
  // Entries written before a refusal stay, as after a damaged entry: the next run clears them.
  std::error_code ec;
  if (c.nothingWritten) {
    EXPECT_TRUE(!fs::exists(h.workFolder(), ec) || fs::is_empty(h.workFolder(), ec));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportShapes,
    ::testing::Values(
        ShapeCase{"bytes after the end record", [] { return testkit::withBytesAfter(plain(), std::string(700, 'T')); }},
        ShapeCase{"a comment shorter than stated bytes", [] { return testkit::withComment(plain(), "re-packed", 3); }},
        ShapeCase{"a self-extracting stub the offsets do not count",
                  [] { return testkit::withBytesInFront(plain(), "MZ" + std::string(2046, '\0'), false); }},
        ShapeCase{"a self-extracting stub in front of data descriptors",
                  [] { return testkit::withBytesInFront(withDescriptors(), "MZ" + std::string(2046, '\0'), true); }},
        ShapeCase{"the PK00 marker", [] { return testkit::withBytesInFront(plain(), "PK00", true); }},
        ShapeCase{"data descriptors with zero sizes and CRC in the local headers", [] { return withDescriptors(); }},
        ShapeCase{"Zip64 extra fields only in the local headers",
                  [] { return testkit::relaidOut(plain(), {.zip64LocalExtra = true}); }},
        ShapeCase{"a Zip64 end record beside a broken classic one",
                  [] { return testkit::withZip64EndRecord(withDescriptors(), true); }},
        ShapeCase{"signature bytes inside the names' folders",
                  [] {
                    std::vector<ReportEntry> entries = tableFiles();
                    for (ReportEntry& e : entries) {
                      e.name = "PK\x05\x06PK\x01\x02/" + e.name;
                      e.nameForm = NameForm::Raw;
                    }
                    return testkit::buildReport(entries);
                  }},
        ShapeCase{"overlapping entries beside the report's table files",
                  [] { return testkit::joined(plain(), testkit::overlappingEntries(32, std::size_t{1} << 20)); },
                  {"TB_001.cds lies inside the data of TB_000.cds", "互相重叠", "未解压任何条目"},
                  true},
        ShapeCase{"a name that is not code page 936",
                  [] {
                    std::vector<ReportEntry> entries = tableFiles();
                    entries.push_back({"x\x81\x20.cds", "x", ZipMethod::Deflated, NameForm::Raw});
                    return testkit::buildReport(entries);
                  },
                  {"byte 2 of 7 (0x81 0x20) is no code page 936 character", "代码页936"}},
        ShapeCase{"a name too long for the file system",
                  [] {
                    std::vector<ReportEntry> entries = tableFiles();
                    entries.push_back({std::string(256, 'L') + ".cds", "x"});
                    return testkit::buildReport(entries);
                  },
                  {"条目: " + std::string(256, 'L') + ".cds", "文件名太长"}},
        ShapeCase{
            "a split archive's first volume", [] { return testkit::firstVolumeOfSplit(withDescriptors()); }, {"分卷"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace halvoris::test
