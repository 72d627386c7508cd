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

// Copies each entry's fields out of libzip, so the returned values outlive its handles. A refused
// archive adds a test failure and gives an empty list, which the caller's size check then stops
// on.
std::vector<Read> readBack(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip does not free it, so bytes must live until the
  // archive is discarded.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);  // duplicate names: no consistency check
  if (!za) {
    // The archive takes over the source only when it opens, so after a failed open it has to be
    // freed here.
    zip_source_free(src);
    ADD_FAILURE() << "libzip refused the archive: " << zip_error_strerror(&error);
    return {};
  }
  std::vector<Read> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    const auto idx = static_cast<zip_uint64_t>(i);
    Read r;
    r.raw = zip_get_name(za, idx, ZIP_FL_ENC_RAW);
    // Strict reading converts a name without the UTF-8 flag from code page 437, so its text
    // differs from the raw bytes once the name goes beyond ASCII; a flagged name comes back
    // unchanged.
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
  // A Unix mode sits in the high 16 bits: 0100444, a regular file readable by all, is 0x8124, so
  // the field holds 0x81240000.
  ReportEntry raw{"\xFF\x01.cds", "raw", ZipMethod::Deflated, NameForm::Raw, testkit::kOpsysUnix, 0100444u << 16};
  ReportEntry dup{"数据/报表.cds", "again", ZipMethod::Deflated};
  gbk.attributes = 0x21;
  // ZIP's DOS times step by two seconds, so the even 6 survives the round trip.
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

}  // namespace
}  // namespace halvoris::testing
