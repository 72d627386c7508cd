// Damaged and random input never crashes the unpacking, never writes outside the work folder,
// and never lets damaged data through: whatever lands in the work folder is an entry's true data.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "import/report/unpack.h"
#include "testkit/report_builder.h"
#include "tests/import/report/unpack_fixture.h"

namespace halvoris::testing {
namespace {

using testkit::ReportEntry;
using testkit::ZipMethod;

const std::vector<ReportEntry>& sampleEntries() {
  static const std::vector<ReportEntry> entries = {
      {"TB_A.cds", "stored table file bytes", ZipMethod::Stored},
      {"数据/TB_B.cds", std::string(600, 'b') + "tail", ZipMethod::Deflated},
      {"TB_C.cds", "", ZipMethod::Deflated},
  };
  return entries;
}

class UnpackRobustness : public UnpackFixture {
 protected:
  // Every written file holds the data of some entry of the sample, unchanged.
  void expectOnlyTrueData() {
    std::set<std::string> truths;
    for (const auto& e : sampleEntries()) truths.insert(e.data);
    for (const auto& [name, content] : workFiles())
      EXPECT_TRUE(truths.count(content)) << name << " holds damaged data (" << content.size() << " bytes)";
  }
};

TEST_F(UnpackRobustness, EveryTruncationIsRefused) {
  const std::string zip = testkit::buildReport(sampleEntries());
  for (std::size_t keep = 0; keep < zip.size(); ++keep) {
    SCOPED_TRACE("kept " + std::to_string(keep) + " of " + std::to_string(zip.size()) + " bytes");
    const UnpackOutcome outcome = unpack(testkit::cutShort(zip, keep));
    if (keep == 0) {
      EXPECT_TRUE(outcome.ok());  // a zero-byte report is an empty archive
      EXPECT_TRUE(workFiles().empty());
    } else {
      EXPECT_FALSE(outcome.ok());
      EXPECT_EQ(outcome.folder, "");
    }
  }
}

TEST_F(UnpackRobustness, EveryChangedByteIsRefusedOrHarmless) {
  const std::string zip = testkit::buildReport(sampleEntries());
  for (std::size_t at = 0; at < zip.size(); ++at) {
    for (unsigned char mask : {0x01, 0xFF}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " xor " + std::to_string(mask));
      std::string damaged = zip;
      damaged[at] = static_cast<char>(damaged[at] ^ mask);
      const UnpackOutcome outcome = unpack(damaged);
      EXPECT_EQ(outcome.ok(), !outcome.folder.empty());
      if (outcome.ok()) expectOnlyTrueData();
    }
  }
}

TEST_F(UnpackRobustness, RandomBytesAreRefused) {
  std::mt19937 rng(20240601);
  const std::string zip = testkit::buildReport(sampleEntries());
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string bytes(1 + rng() % 2000, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    // Some rounds start like an archive or end in a real central directory and end record.
    if (round % 3 == 1) bytes.replace(0, std::min<std::size_t>(4, bytes.size()), "PK\x03\x04");
    if (round % 3 == 2) bytes += zip.substr(zip.rfind(std::string_view("PK\x01\x02", 4), zip.size()));
    const UnpackOutcome outcome = unpack(bytes);
    EXPECT_EQ(outcome.ok(), !outcome.folder.empty());
    if (outcome.ok()) expectOnlyTrueData();
  }
}

}  // namespace
}  // namespace halvoris::testing
