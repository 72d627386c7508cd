// Unpacking of report files: the rules for good archives, every way a report can be refused,
// and the work folder's life around an unpacking.

#include "import/report/unpack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <random>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "common/file_attributes.h"
#include "common/file_time.h"
#include "common/native_path.h"
#include "import/report/entry_name.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"
#include "tests/import/report/unpack_fixture.h"

namespace halvoris::testing {
namespace {

using testkit::NameForm;
using testkit::ReportEntry;
using testkit::ZipMethod;

// Sets only the first two fields and leaves the method, name form, host system, attributes and
// time at the builder's defaults. Tests that need another value change it on the returned entry or
// brace-initialise one themselves.
ReportEntry deflated(std::string name, std::string data) { return {std::move(name), std::move(data)}; }
// In C++20 u8string() gives char8_t text, which does not convert to std::string, so the bytes are
// copied one by one. The result is UTF-8 on every platform, whatever the native narrow encoding
// is.
std::string utf8Text(const fs::path& p) {
  const std::u8string text = p.u8string();
  return std::string(text.begin(), text.end());
}
ReportEntry stored(std::string name, std::string data) { return {std::move(name), std::move(data), ZipMethod::Stored}; }

// The generator is seeded by the caller, so a test sees the same bytes on each run. The cast keeps
// the low byte of each 32-bit draw, which leaves deflate almost nothing to shorten.
std::string noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// ---- good archives: what lands in the work folder ----

struct GoodCase {
  std::string label;
  // The bytes are built inside the test, not when the case is listed: the test's root folder is
  // known only once the fixture exists, and one case puts that path into an entry name.
  std::function<std::string(const fs::path& root)> report;
  // The whole content of the work folder by file name, so an extra file fails the case just as a
  // missing one does.
  Files expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in messages, where it
// would otherwise dump the object's raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.label; }

class UnpackGood : public UnpackFixture, public ::testing::WithParamInterface<GoodCase> {};

// Success is asserted first, with the reason text, because comparing files after a refusal would
// only bury the real cause.
TEST_P(UnpackGood, WritesExactlyTheExpectedFiles) {
  const UnpackOutcome outcome = unpack(GetParam().report(root()));
  ASSERT_TRUE(outcome.ok()) << unpackErrorText(outcome.error) << ": " << outcome.detail;
  EXPECT_EQ(outcome.folder, workFolder());
  EXPECT_EQ(workFiles(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, UnpackGood,
    ::testing::Values(
        GoodCase{"stored, deflated and empty entries",
                 [](const fs::path&) {
                   // The empty deflated entry must still produce a file: no data is not the same
                   // as no entry.
                   return testkit::buildReport({stored("TB_A.cds", "stored bytes"),
                                                deflated("TB_B.cds", std::string(5000, 'b') + "end"),
                                                deflated("TB_EMPTY.cds", "")});
                 },
                 {{"TB_A.cds", "stored bytes"}, {"TB_B.cds", std::string(5000, 'b') + "end"}, {"TB_EMPTY.cds", ""}}},
        GoodCase{"bare names after '/', '\\' and ':'",
                 [](const fs::path&) {
                   // The name is what follows the last of the three separators, whichever kind
                   // comes last. In d1/d2\d3:a5 that is the colon, which leaves a5; in C:\x\a4 it
                   // is the second backslash, which leaves a4.
                   return testkit::buildReport({deflated("dir/a1", "1"), deflated("dir\\a2", "2"),
                                                deflated("C:a3", "3"), deflated("C:\\x\\a4", "4"),
                                                deflated("d1/d2\\d3:a5", "5"), deflated("data/TB_PROJECT.cds", "p")});
                 },
                 {{"a1", "1"}, {"a2", "2"}, {"a3", "3"}, {"a4", "4"}, {"a5", "5"}, {"TB_PROJECT.cds", "p"}}},
        GoodCase{"later duplicate bare name wins",
                 [](const fs::path&) {
                   // All three names reduce to t, so the entries write the same file in archive
                   // order and v3 is what remains. Stored and deflated entries are mixed to show
                   // that the method plays no part in this.
                   return testkit::buildReport({deflated("t", "v1"), stored("x/t", "v2"), deflated("y\\t", "v3")});
                 },
                 {{"t", "v3"}}},
        GoodCase{"same full name twice: the later wins",
                 [](const fs::path&) {
                   return testkit::buildReport(
                       {deflated("t.cds", "first"), deflated("u.cds", "u"), deflated("t.cds", "second")});
                 },
                 {{"t.cds", "second"}, {"u.cds", "u"}}},
        GoodCase{
            "names differing in case are one file, the later wins",
            [](const fs::path&) {
              // The expected key has the later entry's spelling, so replacing only the content of
              // tb_project.cds would not pass. On a case-sensitive file system the earlier file
              // has to go, or two files would remain.
              return testkit::buildReport({deflated("tb_project.cds", "lower"), deflated("TB_PROJECT.CDS", "upper")});
            },
            {{"TB_PROJECT.CDS", "upper"}}},
        GoodCase{"code page 936 names without the UTF-8 flag",
                 [](const fs::path&) {
                   // 誠 is d5 5c in code page 936: a byte-wise split at '\' would cut it
                   return testkit::buildReport(
                       {deflated("报表数据.cds", "r"), deflated("誠信.cds", "c"), deflated("数据\\客户.cds", "k")});
                 },
                 {{"报表数据.cds", "r"}, {"誠信.cds", "c"}, {"客户.cds", "k"}}},
        GoodCase{"UTF-8 names with the flag",
                 [](const fs::path&) {
                   // The flagged name is cut at its slash like any other, and the unflagged
                   // plain.cds beside it shows that the two name forms can be mixed in one
                   // archive.
                   return testkit::buildReport({{"报表/数据.cds", "u", ZipMethod::Deflated, NameForm::Utf8Flagged},
                                                deflated("plain.cds", "p")});
                 },
                 {{"数据.cds", "u"}, {"plain.cds", "p"}}},
        GoodCase{"names with folders and '..' never leave the work folder",
                 [](const fs::path& root) {
                   // Six of the twelve names leave no file: after the last separator, "dir/",
                   // "dir2\" and "x5:" have nothing, and "..", "." and "a/." have only a dot name.
                   // The others keep their last part, so ../x1.cds becomes x1.cds inside the work
                   // folder. The x2 entry carries an absolute path under the test's root, and it
                   // too must land in the work folder under its bare name.
                   return testkit::buildReport(
                       {deflated("..", "dd"), deflated("../x1.cds", "1"), deflated(utf8Text(root / "x2.cds"), "2"),
                        deflated("a/../../x3.cds", "3"), deflated("dir/", ""), deflated(".", "d"), deflated("a/.", "d"),
                        deflated("C:\\..\\x4.cds", "4"), deflated("x5:", "5"), deflated("..\\..\\x6.cds", "6"),
                        deflated("dir2\\", ""), deflated("../../../app/halvoris.exe", "7")});
                 },
                 {{"x1.cds", "1"},
                  {"x2.cds", "2"},
                  {"x3.cds", "3"},
                  {"x4.cds", "4"},
                  {"x6.cds", "6"},
                  {"halvoris.exe", "7"}}},
        GoodCase{"an archive with only the end record", [](const fs::path&) { return testkit::buildReport({}); }, {}},
        GoodCase{"a zero-byte report is an empty archive", [](const fs::path&) { return std::string(); }, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- bad archives: refused, and no damaged file left behind ----

struct BadCase {
  std::string label;
  std::function<std::string()> report;
  UnpackError expected;
  std::string absent;  // a file that must not be in the work folder afterwards

  // A constructor lets a case omit the last argument. An empty absent name means that the case
  // makes no claim about files left behind.
  BadCase(std::string l, std::function<std::string()> r, UnpackError e, std::string a = {})
      : label(std::move(l)), report(std::move(r)), expected(e), absent(std::move(a)) {}
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.label; }

// The helpers that damage an archive take an entry index: 0 is the stored entry, 1 the deflated
// one. Changing 0 tests plain copied data, while 1 goes through inflating. The 3000 bytes of entry
// 1 are the true size that the cases stating 1000 and 3010 bytes depart from.
std::string twoEntries() {
  return testkit::buildReport(
      {stored("TB_A.cds", "the first table file"), deflated("TB_B.cds", std::string(3000, 'x'))});
}

class UnpackBad : public UnpackFixture, public ::testing::WithParamInterface<BadCase> {};

// A refusal must name its reason and return no folder, so a caller cannot go on with a half-filled
// one. Only the damaged file is required to be absent; good entries written before it are not
// checked here.
TEST_P(UnpackBad, FailsWithItsReason) {
  const UnpackOutcome outcome = unpack(GetParam().report());
  EXPECT_EQ(outcome.error, GetParam().expected)
      << "got: " << unpackErrorText(outcome.error) << " (" << outcome.detail << ")";
  EXPECT_EQ(outcome.folder, "");
  if (!GetParam().absent.empty()) {
    EXPECT_EQ(workFiles().count(GetParam().absent), 0u);
  }
}

// The plain call returns just a string, so each of the reasons told apart above comes back to its
// caller as the same empty text.
TEST_P(UnpackBad, PlainCallGivesEmptyResult) {
  testkit::writeBytes(reportPath(), GetParam().report());
  EXPECT_EQ(UnpackReportFile(appDir(), reportPath()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, UnpackBad,
    ::testing::Values(
        BadCase{"not a ZIP: a text file", [] { return std::string("TB_A.cds is not here\r\n"); }, UnpackError::NotZip},
        BadCase{"cut short in the entry data", [] { return testkit::cutShort(twoEntries(), 60); }, UnpackError::NotZip},
        BadCase{"cut short in the central directory",
                [] {
                  const auto z = twoEntries();
                  // The second argument is the number of bytes kept. A ZIP end record without a
                  // comment takes 22 bytes, so dropping 40 removes it and also the last 18 bytes
                  // of the central directory.
                  return testkit::cutShort(z, z.size() - 40);
                },
                UnpackError::NotZip},
        BadCase{"cut short in the end record",
                [] {
                  const auto z = twoEntries();
                  // Five bytes off leave 17 of the end record's 22, so its signature is still
                  // there but the record is incomplete. Finding the signature alone must not be
                  // enough to accept the archive.
                  return testkit::cutShort(z, z.size() - 5);
                },
                UnpackError::NotZip},
        BadCase{"CRC mismatch: a stored data byte changed",
                [] { return testkit::withFlippedDataByte(twoEntries(), 0, 3); }, UnpackError::BadData, "TB_A.cds"},
        BadCase{"CRC mismatch: the stored CRC of a deflated entry is wrong",
                [] { return testkit::withBadCrc(twoEntries(), 1); }, UnpackError::BadData, "TB_B.cds"},
        BadCase{"damaged deflate stream", [] { return testkit::withFlippedDataByte(twoEntries(), 1, 2); },
                UnpackError::BadData, "TB_B.cds"},
        BadCase{"deflated data longer than the stated size",
                [] { return testkit::withStatedSize(twoEntries(), 1, 1000); }, UnpackError::BadData, "TB_B.cds"},
        BadCase{"deflated data shorter than the stated size",
                [] { return testkit::withStatedSize(twoEntries(), 1, 3010); }, UnpackError::BadData, "TB_B.cds"},
        BadCase{"a damaged later duplicate",
                [] {
                  // The first entry is good and writes t.cds; the second has the same bare name
                  // and a wrong CRC. Afterwards t.cds must be missing altogether: neither the
                  // damaged data nor the earlier good copy may pass for the result.
                  return testkit::withBadCrc(
                      testkit::buildReport({deflated("t.cds", "good"), deflated("x/t.cds", "bad")}), 1);
                },
                UnpackError::BadData, "t.cds"},
        BadCase{"encrypted entry", [] { return testkit::withEncryptedFlag(twoEntries(), 1); }, UnpackError::Encrypted,
                "TB_B.cds"},
        BadCase{"unsupported method (imploded)", [] { return testkit::withMethod(twoEntries(), 1, 6); },
                UnpackError::UnsupportedMethod, "TB_B.cds"},
        BadCase{"name that is not code page 936",
                [] {
                  // The raw form puts these bytes into the archive as they are. 0xFF does not
                  // start a character in code page 936, so the name cannot be decoded and the
                  // entry is refused, not written under a substitute name.
                  return testkit::buildReport(
                      {deflated("TB_A.cds", "a"), {"\xFF\xFF.cds", "b", ZipMethod::Deflated, NameForm::Raw}});
                },
                UnpackError::BadName},
        BadCase{"two central records at one local header, names differ",
                [] { return testkit::withSameLocalHeader(twoEntries(), 1, 0); }, UnpackError::SamePlace},
        BadCase{"the same central record twice", [] { return testkit::withCentralRecordTwice(twoEntries(), 0); },
                UnpackError::SamePlace},
        BadCase{"last entry's data run into the central directory",
                [] {
                  // The central directory and end record that follow are longer than this overrun,
                  // so the data still ends inside the file. That makes the reason Overlapping and
                  // not DataOutside.
                  return testkit::withDataRunningOn(
                      testkit::buildReport({deflated("TB_A.cds", "a"), stored("TB_B.cds", "bbbb")}), 1, 20);
                },
                UnpackError::Overlapping},
        BadCase{"an entry's data run past the end of the file",
                [] {
                  // The archive is only a few hundred bytes long, so 100000 goes far past its end.
                  // The range of entry 0 also covers entry 1 here, and the expected reason settles
                  // that DataOutside is reported before Overlapping.
                  return testkit::withDataRunningOn(
                      testkit::buildReport({deflated("TB_A.cds", "a"), stored("TB_B.cds", "bbbb")}), 0, 100000);
                },
                UnpackError::DataOutside},
        BadCase{"first volume of a split archive", [] { return testkit::firstVolumeOfSplit(twoEntries()); },
                UnpackError::MultiVolume},
        BadCase{"last volume of a split archive", [] { return testkit::lastVolumeOfSplit(twoEntries()); },
                UnpackError::MultiVolume}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(UnpackFixture, MissingReportCannotBeOpened) {
  const UnpackOutcome outcome = UnpackReport(appDir(), nativeFromPath(root() / "in" / "nothing.dat"));
  EXPECT_EQ(outcome.error, UnpackError::CannotOpen);
  EXPECT_EQ(outcome.folder, "");
}

// On POSIX systems a folder can be opened for reading and fails only at the first read, so a
// successful open does not yet prove that there is a report.
TEST_F(UnpackFixture, FolderAsReportCannotBeOpened) {
  EXPECT_EQ(UnpackReport(appDir(), nativeFromPath(root() / "in")).error, UnpackError::CannotOpen);
}

// The mend: an entry that cannot be extracted intact fails the whole unpacking, even when all
// the other entries are good, so the import cannot go on without that table file.
TEST_F(UnpackFixture, OneBadEntryAmongGoodOnesFailsTheUnpacking) {
  // The bad entry stands in the middle, so neither a good entry before it nor one after it may
  // turn the outcome into a success. The detail text has to name the entry, as the error code
  // alone does not say which table file is damaged.
  const std::string z =
      testkit::buildReport({deflated("TB_A.cds", "a"), deflated("TB_B.cds", "bbbbbbbb"), deflated("TB_C.cds", "c")});
  const UnpackOutcome outcome = unpack(testkit::withBadCrc(z, 1));
  EXPECT_EQ(outcome.error, UnpackError::BadData);
  EXPECT_NE(outcome.detail.find("TB_B.cds"), std::string::npos) << outcome.detail;
  EXPECT_EQ(workFiles().count("TB_B.cds"), 0u);
}

// A deflated entry that inflates far beyond its stated size is stopped at once, not written out.
TEST_F(UnpackFixture, InflatingPastTheStatedSizeStopsAtOnce) {
  // Twenty million zeros deflate to a small stream, and the header is then made to state 1000
  // bytes. In blocks of 16000 bytes, writing it all out would take 1250 callbacks; the limit of
  // one below shows that the size is checked while inflating and not afterwards.
  const std::string zeros(20'000'000, '\0');
  int blocks = 0;
  const UnpackOutcome outcome = unpack(
      testkit::withStatedSize(testkit::buildReport({deflated("TB_BOMB.cds", zeros)}), 0, 1000), [&] { ++blocks; });
  EXPECT_EQ(outcome.error, UnpackError::BadData);
  EXPECT_LE(blocks, 1);
  EXPECT_EQ(workFiles().count("TB_BOMB.cds"), 0u);
}

// ---- the work folder around an unpacking ----

TEST_F(UnpackFixture, LeftoverWorkFolderIsEmptiedFirst) {
  fs::create_directories(pathFromNative(workFolder()) / "sub");
  testkit::writeBytes(workFolder() + "TB_OLD.cds", "stale");
  testkit::writeBytes(workFolder() + "sub/TB_OLDER.cds", "stale");
  testkit::writeBytes(workFolder() + "TB_A.cds", "stale a");

  ASSERT_TRUE(unpack(testkit::buildReport({deflated("TB_A.cds", "new a")})).ok());
  EXPECT_EQ(workFiles(), (Files{{"TB_A.cds", "new a"}}));
  // This checks two things: the stale file inside sub is gone, and sub itself is still there,
  // since is_empty throws for a path that does not exist.
  EXPECT_TRUE(fs::is_empty(pathFromNative(workFolder()) / "sub"));
}

TEST_F(UnpackFixture, WorkFolderIsCreatedWithItsParents) {
  // The trailing separator belongs to the program folder argument, because the expected result is
  // that text with the work folder's name appended directly. Neither "not" nor "yet" exists
  // beforehand, so the unpacking has to create the whole chain.
  const std::string deeper = nativeFromPath(root() / "app" / "not" / "yet") + kPathSeparator;
  testkit::writeBytes(reportPath(), testkit::buildReport({deflated("TB_A.cds", "a")}));
  EXPECT_EQ(UnpackReportFile(deeper, reportPath()), deeper + "OvindaleTemp" + kPathSeparator);
  EXPECT_EQ(readFile(pathFromNative(deeper + "OvindaleTemp/TB_A.cds")), "a");
}

// Root writes into read-only files regardless. For as long as it lives, this drops that override
// from the calling thread, so that root takes the road of every other user.
class WithoutWriteOverride {
 public:
  WithoutWriteOverride() {
#ifdef __linux__
    // For a user other than root, or when the capabilities cannot be read, nothing is changed and
    // active_ stays false, so the destructor has nothing to put back.
    if (geteuid() != 0 || syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    // Only the effective set is reduced. The permitted set keeps both capabilities, and without
    // that the destructor could not raise them again. Both bits have numbers below 32, so they sit
    // in the first of the two words.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = syscall(SYS_capset, &header_, reduced) == 0;
#endif
  }
  ~WithoutWriteOverride() {
#ifdef __linux__
    // Capabilities belong to a thread, so the object has to be destroyed on the thread that
    // created it; elsewhere the saved set would be applied to the wrong thread.
    if (active_) syscall(SYS_capset, &header_, saved_);
#endif
  }
  // A copy would restore the saved capabilities when it is destroyed, possibly while the original
  // is still meant to hold them down.
  WithoutWriteOverride(const WithoutWriteOverride&) = delete;
  WithoutWriteOverride& operator=(const WithoutWriteOverride&) = delete;

 private:
#ifdef __linux__
  // Process id 0 means the calling thread.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 of the interface passes 64-bit capability sets as two 32-bit halves, so the kernel
  // reads and writes two of these structs. A single one would be overrun.
  __user_cap_data_struct saved_[2] = {};
  bool active_ = false;
#endif
};

// A read-only file from an earlier entry is replaced by a later one, which brings its own attributes.
TEST_F(UnpackFixture, ReadOnlyFileIsReplaced) {
  ReportEntry first = deflated("TB_A.cds", "read-only first");
  first.attributes = testkit::kDosReadOnly | testkit::kDosArchive;
  // Declared before the unpacking and alive to the end of the test, so that root too meets the
  // read-only file left by the first entry.
  WithoutWriteOverride asAnyUser;
  ASSERT_TRUE(unpack(testkit::buildReport({first, deflated("x/TB_A.cds", "second")})).ok());
  EXPECT_EQ(workFiles(), (Files{{"TB_A.cds", "second"}}));
  // The content alone would not show whether the first entry's read-only flag stuck to the file;
  // the owner's write bit does.
  EXPECT_NE(fs::status(pathFromNative(workFolder() + "TB_A.cds")).permissions() & fs::perms::owner_write,
            fs::perms::none);
}

// Hidden and system files are replaced too: on Windows a file is not created over one of those.
TEST_F(UnpackFixture, HiddenSystemFileIsReplaced) {
  ReportEntry first = deflated("TB_A.cds", "hidden first");
  // 0x02 is the DOS hidden bit and 0x04 the system bit.
  first.attributes = 0x02 | 0x04 | testkit::kDosArchive;
  ASSERT_TRUE(unpack(testkit::buildReport({first, deflated("x/TB_A.cds", "second")})).ok());
  EXPECT_EQ(workFiles(), (Files{{"TB_A.cds", "second"}}));
  const StoredAttributes a = fileAttributes(pathFromNative(workFolder() + "TB_A.cds"));
  // The flags must be those of the second entry. Where the platform keeps no DOS attributes, the
  // archive bit is expected to read as false as well.
  EXPECT_FALSE(a.hidden || a.system || a.readOnly);
  EXPECT_EQ(a.archive, keepsDosAttributes());
}

// An archived read-only flag is applied again after the next unpacking replaced the file.
TEST_F(UnpackFixture, ReadOnlyResultOfAnEarlierRunIsReplaced) {
  // The file is left read-only on purpose by the first run, so the second has to remove it while
  // emptying the folder. Windows refuses to delete a file that still carries the attribute.
  ReportEntry ro = deflated("TB_A.cds", "run one");
  ro.attributes = testkit::kDosReadOnly;
  ASSERT_TRUE(unpack(testkit::buildReport({ro})).ok());
  ro.data = "run two";
  ASSERT_TRUE(unpack(testkit::buildReport({ro})).ok());
  EXPECT_EQ(workFiles(), (Files{{"TB_A.cds", "run two"}}));
}

// ---- where the work folder is: the program's folder, or the user's cache when that cannot be written ----

struct PlaceCase {
  std::string label;
  std::function<void(const fs::path& app)> arrange;  // leaves the program's folder as the case says
  bool dropWriteOverride;                            // root writes anywhere: take the road of other users
  // True when the work folder is expected under the user's cache folder, false when it stays in
  // the program's folder.
  bool inCache;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.label; }

class WorkFolderPlace : public UnpackFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(WorkFolderPlace, ReportLandsInTheOneWorkFolder) {
  const PlaceCase& c = GetParam();
  const fs::path app = root() / "app";
  // Only a case that relies on mode bits to refuse a write is skipped. Where a file stands in the
  // way, or the program's folder is expected to work, the outcome does not depend on those bits.
  if (c.dropWriteOverride && c.inCache && !testkit::folderModeBitsBind())
    GTEST_SKIP() << "a folder's mode bits do not stop writing here";
  // The cache is redirected below the test's root, which keeps the real user's cache out of it and
  // lets the snapshots cover both possible places.
  const fs::path cacheWork = testkit::useUserCacheFolder(root() / "cache") / "OvindaleTemp";
  // A stale file in each place: the one in use is emptied first, the other is left alone.
  fs::create_directories(cacheWork);
  testkit::writeBytes(nativeFromPath(cacheWork / "TB_OLD.cds"), "stale");
  testkit::writeBytes(reportPath(), testkit::buildReport({deflated("TB_A.cds", "a"), deflated("x/TB_B.cds", "b")}));
  // Arranged after the stale file and the report are written but before the first snapshot, or the
  // case's own changes would count as changes made by the unpacking.
  c.arrange(app);
  const fs::path expected = c.inCache ? cacheWork : app / "OvindaleTemp";

  std::set<std::string> before, after;
  // Takes a snapshot of what lies under the root except the expected work folder: folders by path,
  // regular files by path and content. A file that is added, removed or rewritten therefore makes
  // the two sets differ.
  auto outside = [&](std::set<std::string>& out) {
    for (auto it = fs::recursive_directory_iterator(root()); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path() == expected) {
        // The continue skips the folder's own entry, but the iterator would still descend into it;
        // this call prevents that.
        it.disable_recursion_pending();
        continue;
      }
      out.insert(utf8Text(it->path()) + (it->is_regular_file() ? " " + readFile(it->path()) : ""));
    }
  };
  outside(before);
  UnpackOutcome outcome;
  {
    // The optional makes the override's removal conditional and ties it to this block, so the
    // snapshots and the checks run with the usual rights again.
    std::optional<WithoutWriteOverride> asAnyUser;
    if (c.dropWriteOverride) asAnyUser.emplace();
    outcome = UnpackReport(nativeFromPath(app) + kPathSeparator, reportPath());
  }
  // Done before the first ASSERT, which would leave the test function on failure and let the
  // redirected cache folder carry over into later tests.
  testkit::restoreUserCacheFolder();

  ASSERT_TRUE(outcome.ok()) << unpackErrorText(outcome.error) << " " << outcome.detail;
  EXPECT_EQ(outcome.folder, nativeFromPath(expected) + kPathSeparator);
  Files files;
  for (const auto& e : fs::directory_iterator(expected)) files[utf8Text(e.path().filename())] = readFile(e.path());
  // The stale TB_OLD.cds is not listed, so this also proves that the folder in use was emptied
  // before the entries were written.
  EXPECT_EQ(files, (Files{{"TB_A.cds", "a"}, {"TB_B.cds", "b"}}));
  outside(after);
  EXPECT_EQ(after, before) << "something changed outside the work folder";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkFolderPlace,
    ::testing::Values(PlaceCase{"writable_program_folder", [](const fs::path&) {}, true, false},
                      PlaceCase{"program_folder_is_a_file",
                                [](const fs::path& app) {
                                  // With a plain file at the program folder's path, no folder can
                                  // be created below it, not even by root, so this case needs no
                                  // change of rights.
                                  fs::remove_all(app);
                                  testkit::writeBytes(nativeFromPath(app), "not a folder");
                                },
                                false, true},
                      PlaceCase{"work_folder_name_taken_by_a_file",
                                [](const fs::path& app) {
                                  // The name is taken by a file, which must not be deleted to make
                                  // room: its content is part of the snapshot, so it has to
                                  // survive unchanged while the report goes to the cache.
                                  testkit::writeBytes(nativeFromPath(app / "OvindaleTemp"), "a file");
                                },
                                false, true},
                      PlaceCase{"read_only_program_folder",
                                [](const fs::path& app) {
                                  // Mode 0555: the folder can be listed and entered, but nothing
                                  // can be created in it, so the missing work folder cannot be
                                  // made there.
                                  fs::permissions(app, fs::perms::owner_read | fs::perms::owner_exec |
                                                           fs::perms::group_read | fs::perms::group_exec |
                                                           fs::perms::others_read | fs::perms::others_exec);
                                },
                                true, true},
                      PlaceCase{"read_only_program_folder_holding_a_writable_work_folder",
                                [](const fs::path& app) {
                                  // The mode below only stops new names directly in the program's
                                  // folder. The work folder already exists and is itself writable,
                                  // so its stale file can be deleted and new ones written, and the
                                  // cache is not needed. A test for writing in the program's
                                  // folder itself would choose the wrong place.
                                  fs::create_directories(app / "OvindaleTemp");
                                  testkit::writeBytes(nativeFromPath(app / "OvindaleTemp" / "TB_OLD.cds"), "stale");
                                  fs::permissions(app, fs::perms::owner_read | fs::perms::owner_exec);
                                },
                                true, false}),
    [](const auto& info) { return info.param.label; });

TEST_F(UnpackFixture, EntryThatCannotBeWrittenFailsTheUnpacking) {
  // Clearing keeps folders, so a leftover folder of the entry's name blocks the file.
  fs::create_directories(pathFromNative(workFolder()) / "TB_B.cds");
  // TB_A.cds meets no obstacle, so the failure comes from the second entry alone, and a partly
  // filled folder is still not returned.
  const UnpackOutcome outcome = unpack(testkit::buildReport({deflated("TB_A.cds", "a"), deflated("TB_B.cds", "b")}));
  EXPECT_EQ(outcome.error, UnpackError::CannotWrite);
  EXPECT_EQ(outcome.folder, "");
}

struct WallClock {
  int year, month, day, hour, minute, second;
  // Evaluated in the test, after the fixture fixed the time zone.
  std::int64_t time() const { return testkit::localTime(year, month, day, hour, minute, second); }
};

struct StampCase {
  std::string label;
  // The host system recorded for the entry, which decides how the attributes are read: DOS bits in
  // the low byte, or a Unix mode in the upper 16 bits.
  std::uint8_t opsys;
  std::uint32_t attributes;
  WallClock stored;
  bool readOnly;
  // Kept apart from the stored time because the archive format can lose a second on the way.
  WallClock expected;
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.label; }

class UnpackStamps : public UnpackFixture, public ::testing::WithParamInterface<StampCase> {};

TEST_P(UnpackStamps, StoredTimeAndReadOnlyAttributeApplied) {
  const StampCase& c = GetParam();
  ReportEntry e = deflated("TB_A.cds", "data");
  e.opsys = c.opsys;
  e.attributes = c.attributes;
  e.mtime = c.stored.time();
  ASSERT_TRUE(unpack(testkit::buildReport({e})).ok());
  const fs::path file = pathFromNative(workFolder() + "TB_A.cds");
  EXPECT_EQ(lastWriteTime(file), c.expected.time());
  const bool writable = (fs::status(file).permissions() & fs::perms::owner_write) != fs::perms::none;
  EXPECT_EQ(!writable, c.readOnly);
  // Hidden and system as stored, where the platform has them.
  const StoredAttributes a = fileAttributes(file);
  // Hidden and system are expected only if the entry came from DOS and the platform can hold them.
  // In the other cases both must read false, so bits of a Unix entry are not taken for DOS flags.
  const bool dos = c.opsys == testkit::kOpsysDos && keepsDosAttributes();
  EXPECT_EQ(a.hidden, dos && (c.attributes & 0x02) != 0);
  EXPECT_EQ(a.system, dos && (c.attributes & 0x04) != 0);
}

// A DOS time holds seconds in steps of two: 9 is stored as 4 and comes back as 8. Its year is a
// 7-bit offset from 1980, so 1980 and 2107 (1980 + 127) are the first and last years it can hold,
// and 58 is the last second. Attribute 0x07 is read-only, hidden and system together (1 + 2 + 4).
INSTANTIATE_TEST_SUITE_P(
    Stamps, UnpackStamps,
    ::testing::Values(StampCase{"DOS archive bit", testkit::kOpsysDos, 0x20, WallClock{2023, 4, 5, 6, 7, 8}, false,
                                WallClock{2023, 4, 5, 6, 7, 8}},
                      StampCase{"DOS read-only", testkit::kOpsysDos, 0x21, WallClock{2019, 12, 31, 23, 59, 58}, true,
                                WallClock{2019, 12, 31, 23, 59, 58}},
                      StampCase{"DOS read-only, hidden, system", testkit::kOpsysDos, 0x07,
                                WallClock{2020, 2, 29, 12, 0, 0}, true, WallClock{2020, 2, 29, 12, 0, 0}},
                      StampCase{"Unix mode 0444", testkit::kOpsysUnix, 0100444u << 16, WallClock{1980, 1, 1, 0, 0, 0},
                                true, WallClock{1980, 1, 1, 0, 0, 0}},
                      StampCase{"Unix mode 0644", testkit::kOpsysUnix, 0100644u << 16,
                                WallClock{2107, 12, 31, 23, 59, 58}, false, WallClock{2107, 12, 31, 23, 59, 58}},
                      StampCase{"odd second keeps the format's 2 s", testkit::kOpsysDos, 0x20,
                                WallClock{2023, 4, 5, 6, 7, 9}, false, WallClock{2023, 4, 5, 6, 7, 8}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- letting window messages through ----

TEST_F(UnpackFixture, CallbackRunsBetweenBlocksOfBigEntries) {
  const std::string big = noise(100000, 7);  // incompressible
  for (ZipMethod method : {ZipMethod::Stored, ZipMethod::Deflated}) {
    SCOPED_TRACE(method == ZipMethod::Stored ? "stored" : "deflated");
    // Starts again at zero for each method, so calls from the stored run cannot make up for
    // missing ones in the deflated run.
    int calls = 0;
    const UnpackOutcome outcome = unpack(testkit::buildReport({{"TB_BIG.cds", big, method}}), [&] { ++calls; });
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(workFiles().at("TB_BIG.cds"), big);
    // The sum rounds up: 115999 / 16000 gives 7, since 100000 bytes fill six blocks and part of a
    // seventh. More calls are allowed, as smaller blocks are too.
    EXPECT_GE(calls, (100000 + 15999) / 16000);  // blocks of at most 16000 bytes
  }
}

TEST_F(UnpackFixture, ErrorFromTheCallbackFailsCleanly) {
  // At 40000 bytes the entry is longer than one block, so the callback is sure to run. Its
  // exception must come back as an ordinary outcome and not escape to the caller.
  const UnpackOutcome outcome =
      unpack(testkit::buildReport({deflated("TB_A.cds", noise(40000, 1))}), [] { throw std::runtime_error("stop"); });
  EXPECT_EQ(outcome.error, UnpackError::Other);
  EXPECT_EQ(outcome.folder, "");
}

// ---- names ----

struct DeviceCase {
  std::string name;
  bool device;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class WindowsDeviceNames : public ::testing::TestWithParam<DeviceCase> {};

// The function gets the bare name as it would be written to disk, extension included, since
// Windows takes nul.cds for the device as well.
TEST_P(WindowsDeviceNames, AreRecognised) { EXPECT_EQ(isWindowsDeviceName(GetParam().name), GetParam().device); }

// The part before the first dot decides, in any letter case and without trailing spaces:
// Aux.tar.gz counts as Aux. It has to match as a whole, so CONSOLE and TB_CON are ordinary names.
// COM and LPT need exactly one digit from 1 to 9, which rules out COM0, COM10 and a bare LPT.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowsDeviceNames,
    ::testing::Values(DeviceCase{"CON", true}, DeviceCase{"con", true}, DeviceCase{"nul.cds", true},
                      DeviceCase{"Aux.tar.gz", true}, DeviceCase{"COM1", true}, DeviceCase{"lpt9.txt", true},
                      DeviceCase{"PRN ", true}, DeviceCase{"NUL..", true}, DeviceCase{"CONOUT$", true},
                      DeviceCase{"CONSOLE.cds", false}, DeviceCase{"COM0", false}, DeviceCase{"COM10", false},
                      DeviceCase{"TB_CON.cds", false}, DeviceCase{"LPT", false}, DeviceCase{"", false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace halvoris::testing
