// `halvoris-cli dump` on table files and on report archives.
#include "app/cli/dump_command.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <tuple>

#include "import/report/unpack.h"
#include "testkit/report_builder.h"
#include "testkit/tablefile_writer.h"
#include "tests/import/tablefile/testdata.h"

namespace halvoris {
namespace {

using tablefile::FieldType;
using testkit::Cell;
using testkit::TableFileWriter;

// What one run of the command left behind: its exit code and the whole text of both streams, so a
// test can compare them after the run.
struct DumpRun {
  int code;
  std::string out, err;
};

// Calls runDumpCommand in this process with string streams in place of the real ones. The
// arguments are those after the word "dump" on the command line, so a normal call passes exactly
// one file name.
DumpRun dump(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = runDumpCommand(args, out, err);
  return {code, out.str(), err.str()};
}

// Splits at line feeds. A line feed at the end adds no empty last line, so the size is the number
// of lines printed. Empty text gives an empty vector, which is why callers assert the exit code or
// the size before they take an element.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Gives each test an empty folder for the files it writes and removes it with its content
// afterwards.
class DumpCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run side by side out of each other's folder. Tests
    // within one process run in turn and may share the name, because TearDown has removed the
    // folder by then.
    dir_ = std::filesystem::temp_directory_path() / ("dump-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // A ZIP archive with the given (raw name, content) entries.
  std::string report(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string p = path(name);
    int err = 0;
    // ZIP_TRUNCATE drops what a file of that name held, so the archive has just the given entries.
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [entry, content] : entries) {
      // The last argument 0 leaves the buffer with the caller, and libzip reads it no sooner than
      // zip_close. The strings in entries must therefore stay alive and unchanged until then.
      zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
      // The name goes in as raw bytes, so a test can store one in code page 936: B1 A8 B1 ED is
      // expected back from the dump as 报表 in UTF-8.
      EXPECT_GE(zip_file_add(z, entry.c_str(), src, ZIP_FL_ENC_RAW), 0);
    }
    // The archive is written to disk here, so the path is of no use to a reader before this call
    // succeeds.
    EXPECT_EQ(zip_close(z), 0);
    return p;
  }

  std::filesystem::path dir_;
};

// A table file with one row that covers nine field types, and a null in the last column. The
// expected text in PrintsFieldsThenOneLinePerRow follows this column order, so a change here has
// to be made there too.
std::string everyKind() {
  Decimal d;
  Decimal::parse("-123.45", d);
  // The 7 milliseconds show a difference between the types: the Time column prints 04:05:06, the
  // DateTime column prints 04:05:06.007.
  const DateTime when{Date::fromYmd(2001, 2, 3), Time::fromHms(4, 5, 6, 7)};
  TableFileWriter w({{"\xC3\xFB", FieldType::String, 10},  // 名
                     {"N", FieldType::Int32},
                     {"B", FieldType::Bool},
                     {"F", FieldType::Double},
                     {"P", FieldType::Bcd, 10, 2},
                     {"D", FieldType::Date},
                     {"T", FieldType::Time},
                     {"DT", FieldType::DateTime},
                     {"BIN", FieldType::Blob},
                     {"Q", FieldType::String, 10}});
  // The text is 中 in code page 936 followed by a quote, a backslash and a line feed, which JSON
  // must escape. The line feed also proves that a row stays on one line of output. The blob holds
  // the byte FF, which is no text, and comes out in Base64 as AQID/w==.
  w.addRow({"\xD6\xD0\"\\\n", -5, true, 0.1, Value(d), Value(when.date), Value(when.time), Value(when),
            Value::bytes("\x01\x02\x03\xFF"), Cell::null()});
  return w.bytes();
}

TEST_F(DumpCommand, PrintsFieldsThenOneLinePerRow) {
  // The stream is a temporary, destroyed at the end of the statement. That flushes and closes the
  // file before the dump opens it.
  std::ofstream(path("t.cds"), std::ios::binary) << everyKind();
  const DumpRun r = dump({path("t.cds")});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), 2u);
  // The size is the declared one for String and Bcd, where the 2 decimals of P are not shown. For
  // the other types it is fixed by the type, with 0 for a Blob.
  EXPECT_EQ(
      l[0],
      "{\"fields\":[{\"name\":\"\xE5\x90\x8D\",\"type\":\"String\",\"size\":10},{\"name\":\"N\",\"type\":\"Int32\","
      "\"size\":4},{\"name\":\"B\",\"type\":\"Bool\",\"size\":2},{\"name\":\"F\",\"type\":\"Double\",\"size\":8},"
      "{\"name\":\"P\",\"type\":\"Bcd\",\"size\":10},{\"name\":\"D\",\"type\":\"Date\",\"size\":4},{\"name\":\"T\","
      "\"type\":\"Time\",\"size\":4},{\"name\":\"DT\",\"type\":\"DateTime\",\"size\":8},{\"name\":\"BIN\",\"type\":"
      "\"Blob\",\"size\":0},{\"name\":\"Q\",\"type\":\"String\",\"size\":10}]}");
  // The Bcd value is a quoted string, which keeps its decimal digits exact for a reader that would
  // turn a JSON number into a double. The Double stays a bare number.
  EXPECT_EQ(
      l[1],
      "[\"\xE4\xB8\xAD\\\"\\\\\\n\",-5,true,0.1,\"-123.45\",\"2001-02-03\",\"04:05:06\",\"2001-02-03 04:05:06.007\","
      "\"AQID/w==\",null]");
}

TEST_F(DumpCommand, PrintsTheCurrentRowsOfARealFile) {
  const DumpRun r = dump({tablefile::testing::testdata("cds/changelog/country.cds")});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto l = lines(r.out);
  // One line of fields and 18 rows.
  ASSERT_EQ(l.size(), 19u);
  EXPECT_EQ(l[1], "[\"Argentina\",\"Buenos Aires\",\"South America\",2777815,32300003]");
}

TEST_F(DumpCommand, PrintsEveryTableFileOfAReport) {
  const std::string small = TableFileWriter({{"ID", FieldType::Int16}}).addRow({7}).bytes();
  const std::string p = report("K1.dat", {{"TB_A.cds", small}, {"\xB1\xA8\xB1\xED.cds", everyKind()}});  // 报表.cds
  const DumpRun r = dump({p});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto l = lines(r.out);
  // Each table file gives three lines here: its entry name, its fields and its single row. So l[2]
  // is the first file's row and l[3] opens the second file.
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "{\"entry\":\"TB_A.cds\"}");
  EXPECT_EQ(l[2], "[7]");
  EXPECT_EQ(l[3], "{\"entry\":\"\xE6\x8A\xA5\xE8\xA1\xA8.cds\"}");
}

TEST_F(DumpCommand, NamesInAnyCaseAreReportsAndTableFiles) {
  const std::string small = TableFileWriter({{"ID", FieldType::Int16}}).addRow({7}).bytes();
  std::ofstream(path("TB_B.CDS"), std::ios::binary) << small;
  // The report prints an entry line first and the plain table file does not, but the row comes
  // last in both, so one check on the last line serves the two.
  for (const std::string& p : {report("K2.DAT", {{"tb_a.CDS", small}}), path("TB_B.CDS")}) {
    SCOPED_TRACE(p);
    const DumpRun r = dump({p});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out).back(), "[7]");
  }
}

// A file of another name is a report when it begins as an archive does, a table file otherwise.
TEST_F(DumpCommand, AnArchiveOfAnyNameIsReadAsAReport) {
  const std::string small = TableFileWriter({{"ID", FieldType::Int16}}).addRow({7}).bytes();
  const DumpRun zip = dump({report("K3.zip", {{"TB_A.cds", small}})});
  ASSERT_EQ(zip.code, 0) << zip.err;
  EXPECT_EQ(lines(zip.out).front(), "{\"entry\":\"TB_A.cds\"}");

  const std::string empty = path("e.bin");
  // These 22 bytes are the end record of a ZIP archive that has no entries. The name says nothing
  // about the kind of file, so the content has to mark it as an archive, and the failure is then
  // the lack of table files.
  std::ofstream(empty, std::ios::binary) << std::string("PK\5\6", 4) + std::string(18, '\0');
  const DumpRun none = dump({empty});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.err,
            "halvoris-cli dump: " + empty + ": 其中没有表文件\n" + empty + ": the file holds no table file\n");
}

TEST_F(DumpCommand, FailsWithTheReason) {
  std::ofstream(path("bad.cds"), std::ios::binary) << "garbage";
  std::ofstream(path("empty.cds"), std::ios::binary).close();
  // The archive itself is sound and only the table in it is not, so the message has to name the
  // entry.
  const std::string broken = report("broken.dat", {{"TB_X.cds", "not a table"}});
  std::ofstream(path("notzip.dat"), std::ios::binary) << "hello";
  const std::vector<std::pair<std::string, std::string>> cases = {{path("missing.cds"), "no such file"},
                                                                  {path("bad.cds"), "not a data packet"},
                                                                  {path("empty.cds"), "empty"},
                                                                  {broken, "TB_X.cds"},
                                                                  {path("notzip.dat"), "notzip.dat"}};
  for (const auto& [file, reason] : cases) {
    const DumpRun r = dump({file});
    EXPECT_EQ(r.code, 1) << file;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
  }
  // Exit code 2 stands for a wrong command line, here no file or two files. A file that cannot be
  // read gives 1, as above.
  EXPECT_EQ(dump({}).code, 2);
  EXPECT_EQ(dump({"a", "b"}).code, 2);
}

// Numbers keep the shortest text that reads back the same, as JSON libraries do not spell them;
// control characters are escaped, Chinese text stays as it is.
TEST_F(DumpCommand, SpellsNumbersAndTextExactly) {
  TableFileWriter w({{"F", FieldType::Double}, {"S", FieldType::String, 20}});
  // The shorter of the plain and the exponent form wins: 0.0001 takes six characters and 1e-04
  // five, while 100 is shorter than 1e+02. JSON has no number for NaN or infinity, so these become
  // strings.
  const std::vector<std::pair<double, std::string>> numbers = {
      {100.0, "100"},
      {0.0001, "1e-04"},
      {1e20, "1e+20"},
      {-0.0, "-0"},
      {1.5e-5, "1.5e-05"},
      {123456.789, "123456.789"},
      {std::nan(""), "\"NaN\""},
      {-std::numeric_limits<double>::infinity(), "\"-Infinity\""}};
  // The same text goes into each row. Only 01 and the tab are escaped; the slash and 7F pass
  // through as they are.
  for (const auto& [d, text] : numbers) w.addRow({d, "\xD6\xD0\x01\t/\x7F"});  // 中
  std::ofstream(path("n.cds"), std::ios::binary) << w.bytes();
  const DumpRun r = dump({path("n.cds")});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), numbers.size() + 1);
  for (std::size_t i = 0; i < numbers.size(); ++i)
    EXPECT_EQ(l[i + 1], "[" + numbers[i].second + ",\"\xE4\xB8\xAD\\u0001\\t/\x7F\"]") << numbers[i].second;
}

// A report is read as the import reads it: what the unpacking refuses, the dump refuses with the
// same reason, and folder entries are passed over as the unpacking passes them over.
TEST_F(DumpCommand, ReadsReportsAsTheImportDoes) {
  using testkit::NameForm;
  using testkit::ZipMethod;
  const std::string small = TableFileWriter({{"ID", FieldType::Int16}}).addRow({7}).bytes();
  const std::string plain = testkit::buildReport({{"TB_A.cds", small}, {"\u6570\u636E/TB_B.cds", small}});
  {
    // A stray line feed after the archive's end does not make the report unreadable, and both
    // tables are still printed.
    testkit::writeBytes(path("tail.dat"), testkit::withBytesAfter(plain, "\n"));
    const DumpRun r = dump({path("tail.dat")});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto l = lines(r.out);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[3], "{\"entry\":\"\u6570\u636E/TB_B.cds\"}");
  }
  {
    // The folder entry stands first, so a dump that did not pass over it would show it on the
    // first line or fail on it.
    testkit::writeBytes(path("folder.dat"), testkit::buildReport({{"\u6570\u636E/", ""}, {"TB_A.cds", small}}));
    const DumpRun r = dump({path("folder.dat")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out).front(), "{\"entry\":\"TB_A.cds\"}");
  }
  // Each archive is broken in one way and paired with the error the unpacking gives for it. In the
  // raw name, 81 opens a two-byte character in code page 936 and 20 cannot complete it, so the
  // name has no valid reading.
  const std::vector<std::tuple<const char*, std::string, UnpackError>> refused = {
      {"overlap.dat", testkit::overlappingEntries(3, 1000), UnpackError::Overlapping},
      {"crc.dat", testkit::withBadCrc(plain, 1), UnpackError::BadData},
      {"locked.dat", testkit::withEncryptedFlag(plain, 0), UnpackError::Encrypted},
      {"name.dat", testkit::buildReport({{"x\x81\x20.cds", small, ZipMethod::Deflated, NameForm::Raw}}),
       UnpackError::BadName},
      {"split.dat", testkit::firstVolumeOfSplit(plain), UnpackError::MultiVolume},
      {"short.dat", testkit::cutShort(plain, plain.size() / 2), UnpackError::NotZip},
  };
  for (const auto& [name, bytes, error] : refused) {
    testkit::writeBytes(path(name), bytes);
    const DumpRun r = dump({path(name)});
    EXPECT_EQ(r.code, 1) << name;
    // The message has a line in Chinese and one in English, and the English one carries the
    // unpacking's own text for the error. Comparing from the start leaves room for more text after
    // it.
    EXPECT_TRUE(r.err.starts_with("halvoris-cli dump: " + path(name) + ": 上报数据文件读不出\n" + path(name) + ": " +
                                  unpackErrorText(error)))
        << name << ": " << r.err;
  }
}

// A file with no table file in it prints nothing, and that is a failure, not an empty success.
TEST_F(DumpCommand, AReportWithoutTableFilesIsRefused) {
  // A report of zero bytes counts as one without table files, unlike notzip.dat above, whose few
  // bytes are not an archive.
  std::ofstream(path("R.dat"), std::ios::binary).close();
  testkit::writeBytes(path("folders.dat"), testkit::buildReport({{"\u6570\u636E/", ""}}));
  for (const std::string& file : {path("R.dat"), path("folders.dat")}) {
    const DumpRun r = dump({file});
    EXPECT_EQ(r.code, 1) << file;
    EXPECT_EQ(r.out, "") << file;
    EXPECT_EQ(r.err, "halvoris-cli dump: " + file + ": 其中没有表文件\n" + file + ": the file holds no table file\n");
  }
}

}  // namespace
}  // namespace halvoris
