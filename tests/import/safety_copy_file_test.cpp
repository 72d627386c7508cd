// The safety copy's archive as a file: what the streamed writer writes, the unpacking reads back
// byte for byte (CRC checked), and the record entry makes a copy recognisable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/native_path.h"
#include "common/text.h"
#include "import/report/unpack.h"
#include "import/report/zip_writer.h"
#include "import/safety_copy.h"
#include "import/tablefile/table_file.h"
#include "import/tablefile/table_file_writer.h"
#include "testkit/platform.h"

namespace halvoris::test {
namespace {

namespace fs = std::filesystem;

class SafetyFile : public ::testing::Test {
 protected:
  void SetUp() override { root_ = testkit::makeTempFolder("halvoris-safety-file"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // `name` in UTF-8, as the source holds it; the path in the platform's file-name encoding.
  std::string path(const std::string& name) const {
    return nativeFromPath(root_ / fs::path(std::u8string(name.begin(), name.end())));
  }
  std::string appDir() const {
#ifdef _WIN32
    return nativeFromPath(root_ / "app") + "\\";
#else
    return nativeFromPath(root_ / "app") + "/";
#endif
  }
  static std::string readFile(const std::string& p) {
    std::ifstream in(pathFromNative(p), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path root_;
};

TEST_F(SafetyFile, TheWriterStreamsEntriesThatUnpackExactly) {
  // A long entry whose first bytes change after the rest is written (as a table file's row
  // count does), an empty one, and a short one.
  std::string big;
  for (int i = 0; i < 3'000'000; ++i) big += static_cast<char>((i * 131) % 251);
  const std::string archive = path("K-安全 副本.dat");
  {
    ZipWriter zip(archive);
    zip.beginEntry("BIG.cds");
    for (std::size_t at = 0; at < big.size(); at += 70001) zip.write(std::string_view(big).substr(at, 70001));
    zip.overwrite(14, "ABCD");
    zip.beginEntry("EMPTY.cds");
    zip.beginEntry("SMALL.cds");
    zip.write("small");
    zip.overwrite(0, "S");
    zip.finish();
  }
  big.replace(14, 4, "ABCD");
  const UnpackOutcome out = UnpackReport(appDir(), archive);
  ASSERT_TRUE(out.ok()) << unpackErrorText(out.error) << ": " << out.detail;
  EXPECT_EQ(readFile(out.folder + "BIG.cds"), big);
  EXPECT_EQ(readFile(out.folder + "EMPTY.cds"), "");
  EXPECT_EQ(readFile(out.folder + "SMALL.cds"), "Small");
}

TEST_F(SafetyFile, AnArchiveThatCannotBeCreatedNamesTheFile) {
  const std::string blocker = path("a-file");
  std::ofstream(pathFromNative(blocker)) << "x";
  const std::string archive = blocker + "/copy.dat";
  try {
    ZipWriter zip(archive);
    FAIL() << "created " << archive;
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(utf8FromNative(archive)), std::string::npos) << e.what();
  }
}

// A table file written as the safety copy writes one (header first with no rows, the count set
// at the end) and a record entry: the reader and the record reader take them.
TEST_F(SafetyFile, ATableFileAndARecordMakeACopy) {
  using tablefile::CdsField;
  using tablefile::FieldType;
  const tablefile::TableFileWriter writer(
      {CdsField("ID", FieldType::Int32), CdsField("NAME", FieldType::String, 20), CdsField("PHOTO", FieldType::Blob)});
  SafetyRecord r;
  r.tool = "halvoris 1";
  r.time = "2026-12-26 00:35:12";
  r.kind = 1;
  r.database = path("数据 库.gdb");
  r.corpCode = utf8ToCp936("K企业");
  r.schemaGeneration = 2;
  r.tables = {{"TB_CORP_BASIC_INFO", 2}};
  const std::string archive = path("copy.dat");
  {
    ZipWriter zip(archive);
    zip.beginEntry("TB_CORP_BASIC_INFO.cds");
    zip.write(writer.head(0));
    zip.write(writer.encodeRow({1, Value::text(utf8ToCp936("名称")), tablefile::Cell::null()}));
    zip.write(writer.encodeRow({2, Value::text(""), Value::bytes(std::string(100000, '\xff'))}));
    zip.overwrite(tablefile::TableFileWriter::kRowCountOffset, std::string("\x02\0\0\0", 4));
    zip.beginEntry(kSafetyRecordEntry);
    zip.write(formatSafetyRecord(r));
    zip.finish();
  }
  EXPECT_EQ(readSafetyRecord(archive), r);
  const UnpackOutcome out = UnpackReport(appDir(), archive);
  ASSERT_TRUE(out.ok()) << out.detail;
  tablefile::TableFile file = tablefile::TableFile::load(out.folder + "TB_CORP_BASIC_INFO.cds");
  ASSERT_EQ(file.rowCount(), 2u);
  EXPECT_EQ(file.value(1).asBytes(), utf8ToCp936("名称"));
  EXPECT_TRUE(file.isNull(2));
  file.next();
  EXPECT_EQ(file.value(0).asInt(), 2);
  EXPECT_FALSE(file.isNull(1));
  EXPECT_EQ(file.value(1).asBytes(), "");
  EXPECT_EQ(file.value(2).asBytes(), std::string(100000, '\xff'));

  // Without the record it is a report like any other.
  const std::string plain = path("K-plain.dat");
  {
    ZipWriter zip(plain);
    zip.beginEntry("TB_CORP_BASIC_INFO.cds");
    zip.write(writer.head(0));
    zip.finish();
  }
  EXPECT_FALSE(readSafetyRecord(plain));
  EXPECT_FALSE(readSafetyRecord(path("absent.dat")));

  // A record whose bytes no longer match their CRC is no copy to restore.
  std::string bytes = readFile(archive);
  const std::size_t at = bytes.find("table: TB_CORP_BASIC_INFO 2\n");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 26] = '3';
  const std::string changed = path("changed.dat");
  std::ofstream(pathFromNative(changed), std::ios::binary) << bytes;
  EXPECT_FALSE(readSafetyRecord(changed));
}

TEST(SafetyRecordText, ReadsBackAsWritten) {
  SafetyRecord r;
  r.tool = "halvoris 9.9.9";
  r.time = "2026-12-26 00:35:12";
  r.kind = 3;
  r.database = "localhost/3051:/data/估价 机构.gdb";
  r.corpCode = utf8ToCp936("P中文 ") + std::string("\x01", 1);
  r.schemaGeneration = 1;
  r.tables = {{"tbPGProjects", 12}, {"tbPGEmpty", 0}};
  r.generators = {{"GEN_PGPROJECTS", -5}, {"GEN_X", 9000000000}};
  EXPECT_EQ(parseSafetyRecord(formatSafetyRecord(r)), r);
  std::string other = formatSafetyRecord(r);
  other.replace(other.find(": 1\n"), 4, ": 2\n");  // a format this tool does not know
  EXPECT_FALSE(parseSafetyRecord(other));
  EXPECT_FALSE(parseSafetyRecord(""));
  EXPECT_FALSE(parseSafetyRecord("halvoris-safety-copy: 1\nkind: 9\n"));
}

}  // namespace
}  // namespace halvoris::test
