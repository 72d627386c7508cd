// The report builder writes what the unpacking tests rely on: names as stored bytes with the
// right flag, the chosen method, attributes and time. Read back with libzip directly.

#include "testkit/report_builder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>

#include "testkit/platform.h"

namespace halvoris::testing {
namespace {

using testkit::NameForm;
using testkit::ReportEntry;
using testkit::ZipMethod;

struct Read {
  std::string raw, strict, data;
  zip_uint16_t method = 0;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  std::time_t mtime = 0;
};

std::vector<Read> readBack(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);  // duplicate names: no consistency check
  if (!za) {
    zip_source_free(src);
    ADD_FAILURE() << "libzip refused the archive: " << zip_error_strerror(&error);
    return {};
  }
  std::vector<Read> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    const auto idx = static_cast<zip_uint64_t>(i);
    Read r;
    r.raw = zip_get_name(za, idx, ZIP_FL_ENC_RAW);
    r.strict = zip_get_name(za, idx, ZIP_FL_ENC_STRICT);
    zip_stat_t st;
    zip_stat_index(za, idx, 0, &st);
    r.method = st.comp_method;
    r.mtime = st.mtime;
    zip_file_get_external_attributes(za, idx, 0, &r.opsys, &r.attributes);
    r.data.resize(st.size);
    zip_file_t* zf = zip_fopen_index(za, idx, 0);
    EXPECT_EQ(zip_fread(zf, r.data.data(), r.data.size()), static_cast<zip_int64_t>(st.size));
    zip_fclose(zf);
    out.push_back(r);
  }
  zip_discard(za);
  return out;
}

TEST(ReportBuilder, WritesNamesMethodsAttributesAndTimes) {
  testkit::useChinaTimeZone();
  ReportEntry gbk{"数据/报表.cds", "gbk", ZipMethod::Stored};
  ReportEntry utf8{"报表.cds", "utf8", ZipMethod::Deflated, NameForm::Utf8Flagged};
  ReportEntry raw{"\xFF\x01.cds", "raw", ZipMethod::Deflated, NameForm::Raw, testkit::kOpsysUnix, 0100444u << 16};
  ReportEntry dup{"数据/报表.cds", "again", ZipMethod::Deflated};
  gbk.attributes = 0x21;
  gbk.mtime = testkit::localTime(2001, 2, 3, 4, 5, 6);

  const std::vector<Read> r = readBack(testkit::buildReport({gbk, utf8, raw, dup}));
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].raw, "\xCA\xFD\xBE\xDD/\xB1\xA8\xB1\xED.cds");  // code page 936 bytes
  EXPECT_NE(r[0].raw, r[0].strict);                              // no UTF-8 flag
  EXPECT_EQ(r[1].raw, "报表.cds");
  EXPECT_EQ(r[1].strict, "报表.cds");  // flagged
  EXPECT_EQ(r[2].raw, "\xFF\x01.cds");
  EXPECT_EQ(r[3].raw, r[0].raw);  // a true duplicate name
  EXPECT_EQ(r[0].method, ZIP_CM_STORE);
  EXPECT_EQ(r[1].method, ZIP_CM_DEFLATE);
  EXPECT_EQ(r[0].opsys, testkit::kOpsysDos);
  EXPECT_EQ(r[0].attributes, 0x21u);
  EXPECT_EQ(r[2].opsys, testkit::kOpsysUnix);
  EXPECT_EQ(r[2].attributes, 0100444u << 16);
  EXPECT_EQ(r[0].mtime, testkit::localTime(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(r[1].mtime, testkit::defaultEntryTime());
  EXPECT_EQ(r[0].data, "gbk");
  EXPECT_EQ(r[3].data, "again");
}

// The second road keeps every entry readable while it lays the bytes out as other writers do.
TEST(ReportBuilder, RelaidArchivesHoldTheSameEntries) {
  const std::string zip =
      testkit::buildReport({{"a.cds", "stored", ZipMethod::Stored}, {"b.cds", std::string(900, 'b')}});
  for (const testkit::Relayout how : {testkit::Relayout{.dataDescriptors = true},
                                      testkit::Relayout{.dataDescriptors = true, .descriptorSignature = false},
                                      testkit::Relayout{.zip64LocalExtra = true},
                                      testkit::Relayout{.dataDescriptors = true, .zip64LocalExtra = true}}) {
    const std::string relaid = testkit::relaidOut(zip, how);
    const std::vector<Read> r = readBack(relaid);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].data, "stored");
    EXPECT_EQ(r[1].data, std::string(900, 'b'));
    // The first local header: bit 3 and zero sizes, or all-ones sizes with a Zip64 extra.
    const auto flags = static_cast<unsigned char>(relaid[6]);
    EXPECT_EQ((flags & 0x08) != 0, how.dataDescriptors);
    EXPECT_EQ(relaid.substr(22, 4), how.zip64LocalExtra ? std::string(4, '\xFF') : std::string(4, '\0'))
        << "uncompressed size in the local header";
    EXPECT_EQ(relaid.find(std::string("PK\x07\x08", 4)) != std::string::npos,
              how.dataDescriptors && how.descriptorSignature);
  }
}

// The overlapping archive is a true one: every entry reads whole, with its CRC, to its stated
// size, though the entries share their data.
TEST(ReportBuilder, OverlappingEntriesInflateToTheirStatedSizes) {
  const std::string bomb = testkit::overlappingEntries(8, 65536);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bomb.data(), bomb.size(), 0, &error);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
  ASSERT_NE(za, nullptr) << zip_error_strerror(&error);
  ASSERT_EQ(zip_get_num_entries(za, 0), 8);
  zip_uint64_t total = 0;
  for (zip_uint64_t i = 0; i < 8; ++i) {
    zip_stat_t st;
    zip_stat_index(za, i, 0, &st);
    zip_file_t* zf = zip_fopen_index(za, i, 0);
    ASSERT_NE(zf, nullptr);
    std::string data(st.size + 1, '\0');
    zip_int64_t n = 0, got = 0;
    while ((n = zip_fread(zf, data.data() + got, data.size() - static_cast<std::size_t>(got))) > 0) got += n;
    EXPECT_EQ(n, 0) << "entry " << i << ": " << zip_file_strerror(zf);  // the read that checks the CRC
    EXPECT_EQ(static_cast<zip_uint64_t>(got), st.size);
    EXPECT_GE(st.size, 65536u);
    total += st.size;
    zip_fclose(zf);
  }
  zip_discard(za);
  EXPECT_GT(total, 100 * bomb.size());
}

}  // namespace
}  // namespace halvoris::testing
