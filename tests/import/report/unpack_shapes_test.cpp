// Archives as other tools write them unpack as the edition's own do; archives built to harm are
// refused before a byte is written. The shapes come on both roads of the report builder where
// they differ: the archive as libzip wrote it, and laid out again with data descriptors.

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>

#include "import/report/unpack.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"
#include "tests/import/report/unpack_fixture.h"

namespace halvoris::testing {
namespace {

using testkit::NameForm;
using testkit::ReportEntry;
using testkit::ZipMethod;

// Built once, on the first call, and handed out by reference. The order matters to the cases that
// pick an entry by index: 0 is TB_A.cds, 1 is TB_B.cds. The folder in front of TB_B.cds makes a
// whole-name copy differ from the flat result in sampleFiles().
const std::vector<ReportEntry>& sample() {
  static const std::vector<ReportEntry> entries = {
      {"TB_A.cds", "stored table file bytes", ZipMethod::Stored},
      {"数据/TB_B.cds", std::string(3000, 'b') + "end"},
      {"TB_EMPTY.cds", ""},
  };
  return entries;
}

// Must be kept in step with sample(). The names here have no folder part, because each entry has
// to land directly in the work folder. workFiles() lists no subfolders, so an entry unpacked into
// one would be missing from the comparison.
const Files& sampleFiles() {
  static const Files files = {
      {"TB_A.cds", "stored table file bytes"}, {"TB_B.cds", std::string(3000, 'b') + "end"}, {"TB_EMPTY.cds", ""}};
  return files;
}

// layOut takes a finished archive and returns one with the same entries, so every road starts from
// the same buildReport() bytes.
struct Road {
  const char* name;
  std::function<std::string(const std::string&)> layOut;
};

// The first road hands the bytes through untouched, the second lays them out again. The array
// lives as long as the program, which the pointers in AcceptedCase rely on.
const Road kRoads[] = {
    {"as libzip wrote it", [](const std::string& zip) { return zip; }},
    {"with data descriptors",
     [](const std::string& zip) { return testkit::relaidOut(zip, {.dataDescriptors = true}); }},
};

// A shape made of an archive of the sample entries.
struct Shape {
  const char* label;
  std::function<std::string(const std::string& zip)> make;
};

// The comment text "report of 2023" is 14 bytes long. Stated as 14 it matches; stated as 6 it
// leaves 8 bytes behind the end the record claims, which have to be taken like other trailing
// bytes. The trailing block with a signature is 1000 bytes, nearly all zeros, so the last
// signature in the file is not the real end record.
const Shape kAccepted[] = {
    {"plain", [](const std::string& z) { return z; }},
    {"a byte after the end record", [](const std::string& z) { return testkit::withBytesAfter(z, "\n"); }},
    {"a trailing block holding an end-record signature",
     [](const std::string& z) { return testkit::withBytesAfter(z, "PK\x05\x06" + std::string(996, '\0')); }},
    {"a comment", [](const std::string& z) { return testkit::withComment(z, "report of 2023", 14); }},
    {"a comment whose stated length is too short",
     [](const std::string& z) { return testkit::withComment(z, "report of 2023", 6); }},
    {"a self-extracting stub, offsets counting it",
     [](const std::string& z) { return testkit::withBytesInFront(z, "MZ" + std::string(4094, '\x90'), true); }},
    {"a self-extracting stub, offsets not counting it",
     [](const std::string& z) { return testkit::withBytesInFront(z, "MZ" + std::string(4094, '\x90'), false); }},
    {"the PK00 marker, offsets counting it",
     [](const std::string& z) { return testkit::withBytesInFront(z, "PK00", true); }},
    {"the PK00 marker, offsets not counting it",
     [](const std::string& z) { return testkit::withBytesInFront(z, "PK00", false); }},
    {"a Zip64 end record, the classic one all ones",
     [](const std::string& z) { return testkit::withZip64EndRecord(z, false); }},
    {"a Zip64 end record beside a broken classic one",
     [](const std::string& z) { return testkit::withZip64EndRecord(z, true); }},
    {"a Zip64 end record behind a stub its offsets do not count",
     [](const std::string& z) {
       // The Zip64 record goes in first, so its offsets are fixed before the 300 bytes are put in
       // front. Everything then lies 300 bytes further on than stated, and the reader has to work
       // out that shift itself.
       return testkit::withBytesInFront(testkit::withZip64EndRecord(z, false), std::string(300, 'S'), false);
     }},
};

struct AcceptedCase {
  const Road* road;
  const Shape* shape;
};

// GoogleTest finds this by overload when it prints a parameter. As the test names carry only an
// index, this text is what tells which shape and road failed.
void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.shape->label << ", " << c.road->name; }

// Crosses the 2 roads with the 12 shapes into 24 cases, the road being the outer loop. The index
// is road * 12 + shape: case5 is the stub with counted offsets as libzip wrote it, case17 the same
// stub with data descriptors. A shape added in the middle renumbers the cases after it.
std::vector<AcceptedCase> acceptedCases() {
  std::vector<AcceptedCase> cases;
  for (const Road& road : kRoads)
    for (const Shape& shape : kAccepted) cases.push_back({&road, &shape});
  return cases;
}

// UnpackFixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second Test base.
class AcceptedShape : public UnpackFixture, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedShape, UnpacksEveryEntryWhole) {
  // The road comes before the shape, so bytes in front, comments and Zip64 records are applied to
  // the final layout, descriptors included.
  const std::string zip = GetParam().shape->make(GetParam().road->layOut(testkit::buildReport(sample())));
  const UnpackOutcome outcome = unpack(zip);
  ASSERT_TRUE(outcome.ok()) << unpackErrorText(outcome.error) << ": " << outcome.detail;
  // Compares whole maps: a missing file, an extra one or a changed byte fails alike.
  EXPECT_EQ(workFiles(), sampleFiles());
}

// GoogleTest allows only letters, digits and underscores in these names, so the labels with their
// spaces cannot serve.
INSTANTIATE_TEST_SUITE_P(OtherWriters, AcceptedShape, ::testing::ValuesIn(acceptedCases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Shapes only the second road makes: how other writers lay out each entry.
struct LayoutCase {
  const char* label;
  testkit::Relayout how;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }

class EntryLayout : public UnpackFixture, public ::testing::WithParamInterface<LayoutCase> {};

// The roads are not crossed in here, since relaidOut() with the case's options is itself the
// second road.
TEST_P(EntryLayout, UnpacksEveryEntryWhole) {
  const UnpackOutcome outcome = unpack(testkit::relaidOut(testkit::buildReport(sample()), GetParam().how));
  ASSERT_TRUE(outcome.ok()) << unpackErrorText(outcome.error) << ": " << outcome.detail;
  EXPECT_EQ(workFiles(), sampleFiles());
}

// The ZIP format leaves a descriptor's signature optional, so a reader cannot count on finding it.
// With Zip64 the descriptor's two sizes take 8 bytes each in place of 4, which moves whatever
// follows the descriptor.
INSTANTIATE_TEST_SUITE_P(OtherWriters, EntryLayout,
                         ::testing::Values(LayoutCase{"data descriptors without their signature",
                                                      {.dataDescriptors = true, .descriptorSignature = false}},
                                           LayoutCase{"data descriptors, the CRC also in the local header",
                                                      {.dataDescriptors = true, .localCrc = true}},
                                           LayoutCase{"a Zip64 extra field only in the local header",
                                                      {.zip64LocalExtra = true}},
                                           LayoutCase{"a Zip64 local extra field and Zip64 data descriptors",
                                                      {.dataDescriptors = true, .zip64LocalExtra = true}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(UnpackFixture, SignatureBytesInsideNamesAreJustNames) {
  // The names carry the signatures of the end record, the central directory, a local header and
  // the Zip64 end record and locator. Each uses another separator, '/', '\' or ':', and only the
  // part behind it may become the file name.
  const std::string zip = testkit::buildReport({
      {"PK\x05\x06/TB_A.cds", "one", ZipMethod::Stored, NameForm::Raw},
      {"PK\x01\x02PK\x03\x04\\TB_B.cds", "two", ZipMethod::Deflated, NameForm::Raw},
      {"PK\x06\x06PK\x06\x07:TB_C.cds", "three", ZipMethod::Deflated, NameForm::Raw},
  });
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    // The comment is exactly the 8 bytes stated and begins with an end-record signature. A search
    // from the back of the file meets that one before the real record and has to reject it.
    const UnpackOutcome outcome = unpack(testkit::withComment(road.layOut(zip), "PK\x05\x06PK\x01\x02", 8));
    ASSERT_TRUE(outcome.ok()) << unpackErrorText(outcome.error) << ": " << outcome.detail;
    EXPECT_EQ(workFiles(), (Files{{"TB_A.cds", "one"}, {"TB_B.cds", "two"}, {"TB_C.cds", "three"}}));
  }
}

// Where libzip stops looking for the end record, and our own reading with it: 64 KiB after it
// are taken, a byte more is no archive.
TEST_F(UnpackFixture, BytesAfterTheEndRecordUpTo64KiB) {
  const std::string zip = testkit::buildReport(sample());
  // The limit itself and one byte past it, so a bound that slips by one in either direction fails
  // one of the two checks.
  const UnpackOutcome most = unpack(testkit::withBytesAfter(zip, std::string(65536, 'x')));
  ASSERT_TRUE(most.ok()) << unpackErrorText(most.error) << ": " << most.detail;
  EXPECT_EQ(workFiles(), sampleFiles());
  EXPECT_EQ(unpack(testkit::withBytesAfter(zip, std::string(65537, 'x'))).error, UnpackError::NotZip);
}

// ---- refused ----

struct RefusedCase {
  const char* label;
  // A function, so that the archive is built when its test runs and not when the cases are
  // registered.
  std::function<std::string()> report;
  UnpackError error;
  std::string detail;  // what the detail must hold
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class RefusedShape : public UnpackFixture, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedShape, FailsWithItsReason) {
  const UnpackOutcome outcome = unpack(GetParam().report());
  EXPECT_EQ(outcome.error, GetParam().error) << unpackErrorText(outcome.error) << ": " << outcome.detail;
  // Looks for a part of the detail only; the words around it may change without breaking the case.
  EXPECT_NE(outcome.detail.find(GetParam().detail), std::string::npos) << outcome.detail;
  EXPECT_EQ(outcome.folder, "");
}

// The first case is the counterpart of the accepted comment with too short a length: 5 bytes are
// there and 40 are stated, so the record claims 35 bytes that do not exist. Too many bytes after
// the end are tolerated, too few are not.
INSTANTIATE_TEST_SUITE_P(
    MustRefuse, RefusedShape,
    ::testing::Values(
        RefusedCase{"a comment whose stated length runs past the file",
                    [] { return testkit::withComment(testkit::buildReport(sample()), "short", 40); },
                    UnpackError::Damaged, "inconsistent"},
        RefusedCase{"a name that is not code page 936",
                    [] {
                      // Positions in the message count from 1 in the raw name: "ok" is bytes 1 and
                      // 2, the pair 0xFF 0xFF starts at byte 3, and ".cds" brings the name to 8.
                      // One bad name fails the whole report, although TB_A.cds beside it is fine.
                      return testkit::buildReport(
                          {{"TB_A.cds", "a"}, {"ok\xFF\xFF.cds", "b", ZipMethod::Deflated, NameForm::Raw}});
                    },
                    UnpackError::BadName, "byte 3 of 8 (0xFF 0xFF) is no code page 936 character"},
        RefusedCase{"a name that ends in half a character",
                    [] {
                      // 0xB1 is the fourth and last byte, so there is no second byte to report and
                      // the message differs from that for an invalid pair.
                      return testkit::buildReport({{"TB_\xB1", "a", ZipMethod::Deflated, NameForm::Raw}});
                    },
                    UnpackError::BadName, "byte 4 of 4 (0xB1) starts a two-byte character that the name cuts off"},
        RefusedCase{"a name too long for the file system",
                    [] {
                      // The last part of the name is 304 characters, beyond the 255 that common
                      // file systems allow for one name.
                      return testkit::buildReport({{"dir/" + std::string(300, 'n') + ".cds", "a"}});
                    },
                    UnpackError::NameTooLong, std::string(300, 'n') + ".cds"},
        RefusedCase{"a local header without its signature",
                    [] {
                      std::string z = testkit::buildReport(sample());
                      // Byte 0 is the first letter of the signature in front of TB_A.cds, the
                      // first entry. The central directory stays intact, so the damage shows only
                      // when the local header itself is looked at.
                      z[0] = 'X';
                      return z;
                    },
                    UnpackError::Damaged, "TB_A.cds: no local header"},
        RefusedCase{"data descriptors behind a split archive's marker",
                    [] {
                      // ZIP uses the same four bytes for a split archive's marker and for a data
                      // descriptor's signature. Only those at the very start mean a split archive;
                      // the accepted cases hold them further in.
                      return testkit::firstVolumeOfSplit(
                          testkit::relaidOut(testkit::buildReport(sample()), {.dataDescriptors = true}));
                    },
                    UnpackError::MultiVolume, ""},
        RefusedCase{"an encrypted entry laid out with data descriptors",
                    [] {
                      // Index 1 is TB_B.cds. The flag is set before the new layout, which has to
                      // carry it over for the refusal to name that entry.
                      return testkit::relaidOut(testkit::withEncryptedFlag(testkit::buildReport(sample()), 1),
                                                {.dataDescriptors = true});
                    },
                    UnpackError::Encrypted, "TB_B.cds"},
        RefusedCase{"LZMA, which this libzip cannot read",
                    [] { return testkit::withMethod(testkit::buildReport(sample()), 0, 14); },
                    UnpackError::UnsupportedMethod, "TB_A.cds"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- archives built to fill the disk: refused before a byte is written ----

class DiskFilling : public UnpackFixture {
 protected:
  // Unpacks, counting the blocks written, and expects the refusal to have come first.
  UnpackOutcome unpackNothingWritten(const std::string& zip, const UnpackLimits& limits = {}) {
    // Calls UnpackReport directly, because the fixture's unpack() has no way to pass limits. The
    // report is written before the listing is taken: it lies outside the work folder and would
    // otherwise count as a change.
    testkit::writeBytes(reportPath(), zip);
    const std::set<std::string> before = outsideListing();
    int blocks = 0;
    const UnpackOutcome outcome = UnpackReport(
        appDir(), reportPath(), [&] { ++blocks; }, limits);
    // The count catches what the empty folder cannot: data written first and removed again before
    // the refusal.
    EXPECT_EQ(blocks, 0);
    EXPECT_TRUE(workFiles().empty());
    EXPECT_EQ(outsideListing(), before);
    EXPECT_EQ(outcome.folder, "");
    return outcome;
  }
};

TEST_F(DiskFilling, OverlappingEntriesAreRefused) {
  // 64 entries of 1 MiB each from one stream of 1 kB, in an archive of some 7 kB.
  const std::string bomb = testkit::overlappingEntries(64, std::size_t{1} << 20);
  // Checks the premise of the test: the archive stays tiny against the 64 MiB its entries state
  // together.
  ASSERT_LT(bomb.size(), 16'000u);
  const UnpackOutcome outcome = unpackNothingWritten(bomb);
  EXPECT_EQ(outcome.error, UnpackError::Overlapping);
  EXPECT_NE(outcome.detail.find("TB_001.cds lies inside the data of TB_000.cds"), std::string::npos) << outcome.detail;
}

TEST_F(DiskFilling, OneEntryOverlappingTheDirectoryIsRefused) {
  // Entry 1, TB_B.cds, is the last one, so no entry follows it and the 30 bytes its data run on
  // fall into the central directory. Comparing entries with one another alone would not notice.
  const std::string zip = testkit::withDataRunningOn(
      testkit::buildReport({{"TB_A.cds", "a"}, {"TB_B.cds", std::string(100, 'b'), ZipMethod::Stored}}), 1, 30);
  const UnpackOutcome outcome = unpackNothingWritten(zip);
  EXPECT_EQ(outcome.error, UnpackError::Overlapping);
  EXPECT_NE(outcome.detail.find("TB_B.cds: data reach into the central directory"), std::string::npos)
      << outcome.detail;
}

TEST_F(DiskFilling, StatedSizesBeyondTheFreeSpaceAreRefused) {
  // Four entries of 1 MiB of zeros: 4 MiB stated, in an archive of a few kB.
  std::vector<ReportEntry> entries;
  for (const char* name : {"TB_A.cds", "TB_B.cds", "TB_C.cds", "TB_D.cds"})
    entries.push_back({name, std::string(std::size_t{1} << 20, '\0')});
  const std::string zip = testkit::buildReport(entries);
  // The free space given equals the 4 MiB stated, to the byte, and is still refused: an exact fit
  // is not enough, some margin has to remain.
  const UnpackOutcome outcome = unpackNothingWritten(zip, {.freeSpace = std::uint64_t{4} << 20});
  EXPECT_EQ(outcome.error, UnpackError::TooLarge);
  EXPECT_NE(outcome.detail.find("4 个条目解压后共 4 MiB，工作目录所在磁盘只有 4 MiB 可用"), std::string::npos)
      << outcome.detail;

  // With room for them and the margin, the same archive unpacks.
  testkit::writeBytes(reportPath(), zip);
  // 6 MiB leaves 2 MiB over the stated sizes, so the margin may not grow beyond that without
  // breaking this check.
  const UnpackOutcome roomy = UnpackReport(appDir(), reportPath(), {}, {.freeSpace = std::uint64_t{6} << 20});
  ASSERT_TRUE(roomy.ok()) << unpackErrorText(roomy.error) << ": " << roomy.detail;
  EXPECT_EQ(workFiles().size(), 4u);
}

// A disk that fills while the entries are written (another program's doing; the free-space check
// cannot foresee it): the failure is the work folder's, with the system's error, and nothing is left.
TEST_F(DiskFilling, ADiskThatFillsMidwayFailsTheWriteAndLeavesNothing) {
  const fs::path small = root() / "small";
  fs::create_directories(small);
  // Skipped where no such file system can be mounted. The guard below is declared only after this
  // line, so it never unmounts something that was not mounted.
  if (!testkit::mountSmallFileSystem(small, std::uint64_t{4} << 20)) GTEST_SKIP() << "no small file system here";
  struct Unmount {
    fs::path at;
    // Runs on every way out, also when a failed ASSERT returns early, and before the fixture's
    // TearDown() gets to the folder.
    ~Unmount() { testkit::unmountSmallFileSystem(at); }
  } unmount{small};
  std::vector<ReportEntry> entries;
  // Four times 512 KiB is 2 MiB against a file system of 4 MiB, so the check made in advance
  // passes and the failure has to come from a write. The report itself lies outside the small file
  // system and takes none of its room.
  for (const char* name : {"TB_A.cds", "TB_B.cds", "TB_C.cds", "TB_D.cds"})
    entries.push_back({name, std::string(std::size_t{512} << 10, 'x')});
  testkit::writeBytes(reportPath(), testkit::buildReport(entries));
  // Hides the fixture's appDir() so that the work folder falls on the small file system.
  const std::string appDir = nativeFromPath(small) + kPathSeparator;
  const fs::path filler = small / "filler";
  auto fillTheDisk = [&] {
    // Called again for later blocks, it must not reopen the filler: opening would truncate it and
    // give the room back.
    if (fs::exists(filler)) return;
    std::ofstream out(filler, std::ios::binary);
    const std::string chunk(64 << 10, '\0');
    // Without the flush a full disk could stay hidden in the stream's buffer; with it the loop
    // ends at the first chunk that does not fit.
    while (out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())) && out.flush()) {
    }
  };
  const UnpackOutcome full = UnpackReport(appDir, reportPath(), fillTheDisk);
  EXPECT_EQ(full.error, UnpackError::CannotWrite) << unpackErrorText(full.error) << ": " << full.detail;
  EXPECT_EQ(full.systemError, ENOSPC);
  EXPECT_EQ(full.folder, "");
  std::vector<std::string> left;
  // workFiles() looks at the fixture's usual work folder, not this one, hence the listing by hand.
  // It includes subfolders, and it throws if the work folder itself is gone: the folder stays,
  // only its content goes.
  for (const auto& e : fs::directory_iterator(small / "OvindaleTemp")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{});

  // With the room given back, the same report unpacks.
  fs::remove(filler);
  // No callback this time, so nothing fills the disk again. Success also shows that the failed run
  // left nothing that hinders the next.
  const UnpackOutcome roomy = UnpackReport(appDir, reportPath());
  ASSERT_TRUE(roomy.ok()) << unpackErrorText(roomy.error) << ": " << roomy.detail;
  EXPECT_EQ(roomy.folder, nativeFromPath(small / "OvindaleTemp") + kPathSeparator);
}

}  // namespace
}  // namespace halvoris::testing
