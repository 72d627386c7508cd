// The reader against the real table files of the test data and their XML twins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "import/tablefile/table_file.h"
#include "tests/import/tablefile/testdata.h"

namespace halvoris::tablefile {
namespace {

using testing::readBytes;
using testing::testdata;

// One manifest line. The path is relative to the cds folder; storedRows counts the rows in the
// stream and currentRows those left once the change log is applied.
struct ManifestEntry {
  std::string path;
  std::size_t fields = 0;
  std::size_t storedRows = 0;
  std::size_t currentRows = 0;
};

// Reads the tab-separated manifest and parses the free text of its sixth column. It runs inside a
// test and also while EverySample is being instantiated, outside any test body. If the file can't
// be opened the result is empty, which the fixed count in ManifestListsEveryFile turns into a
// failure.
std::vector<ManifestEntry> manifest() {
  std::ifstream in(testdata("cds/MANIFEST.tsv"));
  std::vector<ManifestEntry> out;
  std::string line;
  std::getline(in, line);  // header
  const std::regex binary(R"((\d+) fields, (\d+) stream rows \((\d+) current\))");
  const std::regex xml(R"((\d+) fields, (\d+) rows)");
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream s(line);
    for (std::string c; std::getline(s, c, '\t');) cols.push_back(c);
    // Shorter lines, blank ones included, are skipped, because the description is read from
    // cols[5].
    if (cols.size() < 6) continue;
    std::smatch m;
    ManifestEntry e{cols[0]};
    // "5 fields, 12 stream rows (10 current)" gives 5, 12 and 10. The XML pattern can't match that
    // text, since it wants " rows" right after the number.
    if (std::regex_search(cols[5], m, binary)) {
      e.fields = std::stoul(m[1]);
      e.storedRows = std::stoul(m[2]);
      e.currentRows = std::stoul(m[3]);
    } else if (std::regex_search(cols[5], m, xml)) {
      e.fields = std::stoul(m[1]);
      // An XML entry states one row count, so it has to hold for stored and current rows alike.
      e.storedRows = e.currentRows = std::stoul(m[2]);
    } else {
      // The entry is still added, with zero counts, so the file stays in the list and its own load
      // test runs too.
      ADD_FAILURE() << "unreadable manifest line: " << line;
    }
    out.push_back(e);
  }
  return out;
}

// Comparing the sets catches a file without a manifest line as well as a line without a file. The
// fixed count catches both shrinking together, so adding a sample means changing it.
TEST(TableFileSamples, ManifestListsEveryFile) {
  std::set<std::string> listed, present;
  for (const auto& e : manifest()) listed.insert(e.path);
  for (const auto& p : std::filesystem::recursive_directory_iterator(testdata("cds"))) {
    const auto ext = p.path().extension();
    // Other files, such as the manifest itself, are ignored. Paths are made relative with forward
    // slashes so that they can equal the manifest's first column.
    if (ext == ".cds" || ext == ".xml")
      present.insert(std::filesystem::relative(p.path(), testdata("cds")).generic_string());
  }
  EXPECT_EQ(listed, present);
  EXPECT_EQ(listed.size(), 41u);
}

class EverySample : public ::testing::TestWithParam<ManifestEntry> {};

// Every file loads with the field and row counts of the manifest, and every value of every
// current row can be read as a variant and as text.
TEST_P(EverySample, LoadsWithItsCounts) {
  const ManifestEntry& e = GetParam();
  TableFile t = TableFile::load(testdata("cds/" + e.path));
  EXPECT_EQ(t.fields().size(), e.fields);
  EXPECT_EQ(t.storedRowCount(), e.storedRows);
  EXPECT_EQ(t.rowCount(), e.currentRows);
  std::size_t rows = 0;
  // Rows are counted by walking the cursor, so that first, next and eof are checked against
  // rowCount and not just the stored number.
  for (t.first(); !t.eof(); t.next(), ++rows)
    for (int f = 0; f < static_cast<int>(t.fields().size()); ++f) {
      EXPECT_EQ(t.value(f).isNull(), t.isNull(f));
      EXPECT_NO_THROW(t.text(f));
    }
  EXPECT_EQ(rows, e.currentRows);
}

// Test names may hold only letters, digits and underscores: demos/country.cds becomes
// demos_country_cds. Keeping the extension in the name keeps a binary file and its XML twin
// distinct.
INSTANTIATE_TEST_SUITE_P(Manifest, EverySample, ::testing::ValuesIn(manifest()), [](const auto& info) {
  return std::regex_replace(info.param.path, std::regex("[^A-Za-z0-9]"), "_");
});

// Doubles as the XML carries them: 15 significant digits.
double round15(double v) {
  char buf[64];
  // One digit before the point and 14 after it make 15. For example 0.30000000000000004 prints as
  // 3.00000000000000e-01 and reads back as 0.3.
  std::snprintf(buf, sizeof buf, "%.14e", v);
  return std::strtod(buf, nullptr);
}

// Differences between a binary file and its XML twin, one text per field or value.
std::set<std::string> twinDifferences(const std::string& name) {
  TableFile bin = TableFile::load(testdata("cds/demos/" + name + ".cds"));
  TableFile xml = TableFile::load(testdata("cds/demos/" + name + ".xml"));
  std::set<std::string> diffs;
  const auto& bf = bin.fields();
  const auto& xf = xml.fields();
  // Everything below indexes both tables in step, so a differing shape ends the comparison here
  // with a single entry.
  if (bf.size() != xf.size() || bin.rowCount() != xml.rowCount()) return {"shape"};
  for (std::size_t i = 0; i < bf.size(); ++i) {
    // The field is given by its number, counted from one, because the two names disagree. The
    // other entries use the binary file's name.
    if (bf[i].name != xf[i].name) diffs.insert("name of field " + std::to_string(i + 1));
    if (bf[i].type != xf[i].type || bf[i].size != xf[i].size || bf[i].subtype != xf[i].subtype ||
        bf[i].attributes != xf[i].attributes)
      diffs.insert("definition of " + bf[i].name);
  }
  std::size_t row = 1;
  // Testing bin.eof() alone is enough, since the row counts were found equal above.
  for (bin.first(), xml.first(); !bin.eof(); bin.next(), xml.next(), ++row) {
    for (int f = 0; f < static_cast<int>(bf.size()); ++f) {
      Value a = bin.value(f), b = xml.value(f);
      // Both sides are rounded, because the binary double can carry digits that the XML text
      // dropped. Values of other types must be equal as they are.
      if (a.type() == Value::Type::Double && b.type() == Value::Type::Double) {
        a = Value(round15(a.asDouble()));
        b = Value(round15(b.asDouble()));
      }
      if (!(a == b)) diffs.insert("row " + std::to_string(row) + " " + bf[static_cast<std::size_t>(f)].name);
    }
  }
  return diffs;
}

class Twins : public ::testing::TestWithParam<std::string> {};

// The sets must match exactly: an unexpected difference fails, and so does a known one that
// disappears. For most names the expected set is empty.
TEST_P(Twins, BinaryAgreesWithXmlValueByValue) {
  std::set<std::string> expected;
  if (GetParam() == "biolife") {
    // Hand-edited twin: the memos of rows 1-7 re-indented, row 1's category changed.
    for (int r = 1; r <= 7; ++r) expected.insert("row " + std::to_string(r) + " Notes");
    expected.insert("row 1 Category");
  }
  if (GetParam() == "custoly") expected.insert("name of field 8");  // State/Prov written as State_Prov
  EXPECT_EQ(twinDifferences(GetParam()), expected);
}

INSTANTIATE_TEST_SUITE_P(Demos, Twins,
                         ::testing::Values("animals", "biolife", "clients", "country", "custoly", "customer",
                                           "employee", "events", "holdings", "industry", "items", "master", "nextcust",
                                           "orders", "parts", "reservat", "vendors", "venues"));

// Pins down the content behind the differences that Twins lists only by row and field. Both tables
// are read at their first row, where a newly loaded table stands.
TEST(TableFileSamples, BiolifeTwinDiffersOnlyAsEdited) {
  TableFile bin = TableFile::load(testdata("cds/demos/biolife.cds"));
  TableFile xml = TableFile::load(testdata("cds/demos/biolife.xml"));
  // The indexes come from the binary file and serve both tables, which works because the twins
  // agree on field names and order.
  const int category = bin.fieldIndex("Category"), notes = bin.fieldIndex("Notes");
  EXPECT_EQ(bin.text(category), "Triggerfish");
  EXPECT_EQ(xml.text(category), "Triggerfishy");
  // The binary memo uses bare LF; the edited twin CRLF.
  const std::string memo = bin.text(notes);
  EXPECT_EQ(memo.find('\r'), std::string::npos);
  EXPECT_NE(memo.find('\n'), std::string::npos);
  EXPECT_NE(xml.text(notes).find("\r\n"), std::string::npos);
  EXPECT_EQ(bin.fields()[static_cast<std::size_t>(notes)].type, FieldType::Memo);
  EXPECT_EQ(bin.fields()[7].type, FieldType::Blob);
  EXPECT_EQ(bin.value(7).asBytes().substr(0, 4), std::string("\x01\x00\x00\x01", 4));  // Paradox graphic header kept
}

// The worked examples of the format notes.
TEST(TableFileSamples, DatesTimesAndTimestampsDecode) {
  TableFile events = TableFile::load(testdata("cds/demos/events.cds"));
  EXPECT_EQ(events.value(events.fieldIndex("Event_Date")), Value(Date::fromYmd(1996, 6, 15)));
  EXPECT_EQ(events.value(events.fieldIndex("event_time")), Value(Time::fromHms(10, 0, 0)));

  TableFile customer = TableFile::load(testdata("cds/demos/customer.cds"));
  EXPECT_EQ(customer.value(customer.fieldIndex("LastInvoiceDate")),
            Value(DateTime{Date::fromYmd(1995, 2, 2), Time::fromHms(1, 5, 3)}));
  customer.next();  // second row: Addr2, State and Zip are NULL, City is not
  EXPECT_TRUE(customer.isNull(customer.fieldIndex("Addr2")));
  EXPECT_TRUE(customer.isNull(customer.fieldIndex("State")));
  EXPECT_TRUE(customer.isNull(customer.fieldIndex("Zip")));
  EXPECT_FALSE(customer.isNull(customer.fieldIndex("City")));
  // The text of a NULL is the empty string, so text alone can't tell the two apart; isNull must be
  // asked.
  EXPECT_EQ(customer.text(customer.fieldIndex("Addr2")), "");
}

// Applying the change log must lead to the same rows in the same order as the file without a log,
// apart from one known value.
TEST(TableFileSamples, ChangeLogCountryGivesTheCurrentTable) {
  TableFile logged = TableFile::load(testdata("cds/changelog/country.cds"));
  TableFile plain = TableFile::load(testdata("cds/demos/country.cds"));
  // These must stop the test on failure, because the loop below watches only the logged table's
  // end.
  ASSERT_EQ(logged.rowCount(), 18u);
  ASSERT_EQ(plain.rowCount(), 18u);
  std::vector<std::string> differences;
  for (logged.first(), plain.first(); !logged.eof(); logged.next(), plain.next())
    for (int f = 0; f < 5; ++f)
      if (!(logged.value(f) == plain.value(f))) differences.push_back(plain.text(0) + "." + plain.fields()[f].name);
  // A label joins the row's first column and the field name, so the one permitted difference is
  // the Area of the row for Nicaragua.
  EXPECT_EQ(differences, std::vector<std::string>{"Nicaragua.Area"});
  // Canada is edited twice: its last version stands at its original place.
  logged.first();
  // Three steps from the first row reach the fourth.
  for (int i = 0; i < 3; ++i) logged.next();
  EXPECT_EQ(logged.text(0), "Canada");
}

TEST(TableFileSamples, ChangeLogClientesResolvesUnassignedFields) {
  TableFile t = TableFile::load(testdata("cds/changelog/Clientes.cds"));
  using Row = std::array<const char*, 5>;  // nullptr = NULL
  // The first literal is split after \xE7 because a hex escape takes in every hex digit that
  // follows, and the next letter, a, is one. In "Ribeir\xE3o" the letter o ends the escape by
  // itself.
  const std::vector<std::pair<int, Row>> expected = {
      {1,
       {"Carlos Ma\xE7"
        "aranduba",
        "Rua do Levanta Peso", "Marombeira", "SP", "(999)999-9999"}},
      {2, {"Maria Bernadete", "Rua J", "Franca", "MG", nullptr}},
      {3, {"Jose Pedreira", "Rua das Flores", "Franca", "SP", nullptr}},
      {4, {"Rosi", "Rua Benedito Barbosa", "Franca", "SP", nullptr}},
      {5, {"Bryan", "Rua Noventa e Dois", "Ribeir\xE3o Preto", "MG", nullptr}},
      {6, {"Pedro Parente", "Rua dos Desaparecidos", "Ibiraci", "SP", nullptr}},
      {7, {nullptr, nullptr, nullptr, "MG", nullptr}},
  };
  ASSERT_EQ(t.rowCount(), expected.size());
  t.first();
  for (const auto& [codigo, row] : expected) {
    ASSERT_FALSE(t.eof());
    EXPECT_EQ(t.integer(t.fieldIndex("CODIGO")), codigo);
    // Entries 0 to 4 of the expected row belong to fields 1 to 5 of the table.
    for (int f = 0; f < 5; ++f) {
      if (row[f] == nullptr)
        EXPECT_TRUE(t.isNull(f + 1)) << "Codigo " << codigo << " field " << f + 1;
      else
        EXPECT_EQ(t.value(f + 1), Value::text(row[f])) << "Codigo " << codigo << " field " << f + 1;
    }
    t.next();
  }
  // After the seven expected rows the cursor must stand at the end, with nothing left over.
  EXPECT_TRUE(t.eof());
}

// All nine fields of the only row hold a text of length zero, which must stay distinct from NULL
// in both isNull and value.
TEST(TableFileSamples, EmptyStringsAreNotNull) {
  TableFile t = TableFile::load(testdata("cds/changelog/premios.cds"));
  ASSERT_EQ(t.rowCount(), 1u);
  for (int f = 0; f < 9; ++f) {
    EXPECT_FALSE(t.isNull(f));
    EXPECT_EQ(t.value(f), Value::text(""));
  }
}

TEST(TableFileSamples, InsertedRowsWithBoolDateAndSmallint) {
  TableFile t = TableFile::load(testdata("cds/changelog/Workers.cds"));
  ASSERT_EQ(t.rowCount(), 10u);
  EXPECT_EQ(t.value(t.fieldIndex("LastName")), Value::text("Parker"));
  EXPECT_EQ(t.value(t.fieldIndex("Department")), Value(1));
  EXPECT_EQ(t.value(t.fieldIndex("Senior")), Value(true));
  EXPECT_EQ(t.value(t.fieldIndex("HireDate")), Value(Date::fromYmd(2000, 5, 24)));
}

TEST(TableFileSamples, EmptyTableHasFieldsAndNoRows) {
  TableFile t = TableFile::load(testdata("cds/empty/temp.cds"));
  EXPECT_EQ(t.fields().size(), 44u);
  EXPECT_EQ(t.rowCount(), 0u);
  EXPECT_TRUE(t.eof());
  // Without a current row, reading a value is an error and not a NULL.
  EXPECT_THROW(t.value(0), TableFileError);
  // Each flag is masked out of the attribute bits and counted. The test asks only that some fields
  // carry it, which shows that attributes survive even in a table without rows.
  int readOnly = 0, required = 0;
  for (const Field& f : t.fields()) {
    readOnly += (f.attributes & Field::kReadOnly) != 0;
    required += (f.attributes & Field::kRequired) != 0;
  }
  EXPECT_GT(readOnly, 0);
  EXPECT_GT(required, 0);
}

TEST(TableFileSamples, FieldNamesAreKeptAsStored) {
  TableFile t = TableFile::load(testdata("cds/demos/biolife.cds"));
  EXPECT_EQ(t.fields()[0].name, "Species No");
  // The lookup ignores letter case, while fields() keeps the spelling of the file.
  EXPECT_EQ(t.fieldIndex("LENGTH (CM)"), 4);
  TableFile x = TableFile::load(testdata("cds/demos/biolife.xml"));
  EXPECT_EQ(x.fields()[0].name, "Species No");  // from fieldname, not the altered attrname
}

}  // namespace
}  // namespace halvoris::tablefile
