// Damaged input never crashes the reader: every cut of a file and random byte flips give either
// an error or a table whose every value can be read (or fails with an error). Run under
// AddressSanitizer and UndefinedBehaviorSanitizer (label "sanitize").
#include <gtest/gtest.h>

#include <random>

#include "import/tablefile/table_file.h"
#include "testkit/tablefile_writer.h"
#include "tests/import/tablefile/testdata.h"

namespace halvoris::tablefile {
namespace {

using testkit::CdsField;
using testkit::Cell;
using testkit::TableFileWriter;
using FT = FieldType;

// Loads and reads everything; only TableFileError may come out.
bool loadAndReadAll(std::string bytes) {
  try {
    TableFile t = TableFile::fromBuffer(std::move(bytes));
    for (t.first(); !t.eof(); t.next())
      for (int f = 0; f < static_cast<int>(t.fields().size()); ++f) {
        try {
          t.isNull(f);
          t.value(f);
          t.text(f);
          t.integer(f);
        } catch (const TableFileError&) {
        }
      }
    return true;
  } catch (const TableFileError&) {
    return false;
  }
}

// A file with every field type, NULLs, unassigned fields and a change log.
std::string everyType() {
  Decimal d;
  Decimal::parse("-123.45", d);
  TableFileWriter w({{"I1", FT::Int8},
                     {"I8", FT::Int64},
                     {"U8", FT::UInt64},
                     {"B", FT::Bool},
                     {"F4", FT::Single},
                     {"F10", FT::Extended},
                     {"BCD", FT::FmtBcd, 10, 2},
                     {"D", FT::Date},
                     {"T", FT::Time},
                     {"DT", FT::DateTime},
                     {"TS", FT::SqlTimestampOffset},
                     {"S", FT::String, 300},
                     {"W", FT::WideString, 10},
                     {"BY", FT::Bytes, 3},
                     {"M", FT::WideMemo},
                     {"BL", FT::Blob}});
  const DateTime when{Date::fromYmd(2001, 2, 3), Time::fromHms(4, 5, 6, 7)};
  const std::vector<Cell> row = {1,
                                 std::int64_t{-5},
                                 std::int64_t{7},
                                 true,
                                 1.5,
                                 2.5,
                                 Value(d),
                                 Value(when.date),
                                 Value(when.time),
                                 Value(when),
                                 Value(when),
                                 "abc",
                                 "\xD6\xD0",
                                 Value::bytes("xyz"),
                                 "m",
                                 Value::bytes(std::string("\0\1", 2))};
  std::vector<Cell> edit(row.size(), Cell::notChanged());
  edit[0] = 2;
  std::vector<Cell> blank(row.size(), Cell::null());
  w.addRow(row, 0x01).addRow(edit, 0x08).addRow(blank, 0x04).changeLog({{2, 1, 8}, {3, 0, 4}});
  return w.bytes();
}

struct Sample {
  std::string name;
  std::string bytes;
  bool binary;
};

std::vector<Sample> samples() {
  std::vector<Sample> out;
  for (const char* p : {"demos/nextcust.cds", "demos/industry.cds", "changelog/premios.cds", "changelog/Workers.cds",
                        "demos/country.cds", "changelog/Clientes.cds", "changelog/country.cds", "empty/temp.cds"})
    out.push_back({p, testing::readBytes(testing::testdata(std::string("cds/") + p)), true});
  for (const char* p : {"demos/nextcust.xml", "demos/industry.xml", "demos/country.xml"})
    out.push_back({p, testing::readBytes(testing::testdata(std::string("cds/") + p)), false});
  out.push_back({"every type", everyType(), true});
  return out;
}

TEST(TableFileRobustness, EveryPrefixIsAnErrorOrReadable) {
  for (const Sample& s : samples()) {
    ASSERT_TRUE(loadAndReadAll(s.bytes)) << s.name;
    for (std::size_t n = 0; n < s.bytes.size(); ++n) {
      const bool loaded = loadAndReadAll(s.bytes.substr(0, n));
      // A binary packet has no slack: every cut loses something the header or a length promised.
      if (s.binary) {
        EXPECT_FALSE(loaded) << s.name << " cut to " << n << " bytes";
      }
    }
  }
}

TEST(TableFileRobustness, RandomByteFlipsNeverCrash) {
  for (const Sample& s : samples()) {
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<std::size_t> pos(0, s.bytes.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255), flips(1, 4);
    for (int round = 0; round < 3000; ++round) {
      std::string b = s.bytes;
      for (int k = flips(rng); k > 0; --k) b[pos(rng)] = static_cast<char>(byte(rng));
      loadAndReadAll(std::move(b));
    }
  }
}

// Header fields that promise more than the file holds are refused before anything is allocated.
TEST(TableFileRobustness, HugeCountsAreRefused) {
  const std::string plain = TableFileWriter({{"ID", FT::Int32}}).addRow({1}).bytes();
  for (const auto& [at, bytes] : std::vector<std::pair<std::size_t, std::string>>{
           {12, "\xFF\xFF"}, {14, "\xFF\xFF\xFF\xFF"}, {8, "\xFF\xFF\xFF\xFF"}}) {
    std::string b = plain;
    b.replace(at, bytes.size(), bytes);
    EXPECT_THROW(TableFile::fromBuffer(b), TableFileError) << "offset " << at;
  }
  // A BLOB length of almost 2 GB in a small file.
  const std::string blob =
      TableFileWriter({{"PIC", FT::Blob}}).addRow({Cell::raw(std::string("\xFF\xFF\xFF\x7F", 4) + "abc")}).bytes();
  EXPECT_THROW(TableFile::fromBuffer(blob), TableFileError);
}

// Empty XML rows cost a few bytes each whatever the number of fields: memory must follow the
// values present, not rows times fields (here 20000 x 20000).
TEST(TableFileRobustness, WideXmlWithEmptyRowsStaysSmall) {
  std::string xml = "<DATAPACKET><METADATA><FIELDS>";
  for (int f = 0; f < 20000; ++f) xml += "<FIELD attrname=\"F" + std::to_string(f) + "\" fieldtype=\"i4\"/>";
  xml += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
  for (int r = 0; r < 20000; ++r) xml += "<ROW/>";
  xml += "<ROW F19999=\"7\"/></ROWDATA></DATAPACKET>";
  TableFile t = TableFile::fromBuffer(xml);
  ASSERT_EQ(t.rowCount(), 20001u);
  EXPECT_TRUE(t.isNull(19999));
  for (std::size_t r = 0; r < 20000; ++r) t.next();
  EXPECT_EQ(t.integer(19999), 7);
  EXPECT_TRUE(t.isNull(0));
}

}  // namespace
}  // namespace halvoris::tablefile
