// Table files are found whatever the case of their names in the report, as on Windows, for every
// use: the catalogue's entries, entry 1's code, TB_PROJECT.cds's version, the derived tables'
// sources.
#include <gtest/gtest.h>

#include <functional>

#include "common/text.h"
#include "harness.h"
#include "testkit/report_builder.h"

namespace halvoris::test {
namespace {

using Entries = std::vector<testkit::ReportEntry>;

// The report's table files, each name passed through `rename` (entry number, catalogue name).
Entries entriesOf(const testkit::ReportContent& content,
                  const std::function<std::string(int, const std::string&)>& rename) {
  Entries entries;
  for (const auto& [entry, rows] : content.rows)
    entries.push_back({rename(entry, std::string(tableFileName(content.kind, entry))),
                       testkit::tableFileBytes(content.tables[static_cast<std::size_t>(entry - 1)], rows)});
  return entries;
}

// Upper case for odd entries, lower case for even ones, and ".CDS" or ".cds" the other way round.
std::string mixedCase(int entry, const std::string& name) {
  const std::string stem = name.substr(0, name.size() - 4);
  return entry % 2 ? asciiUpper(stem) + ".cds" : asciiLower(stem) + ".CDS";
}

TEST(ReportNames, AnyCaseImportsWhatTheCataloguesNamesImport) {
  for (const Kind kind : {Kind::Dev, Kind::Prop, Kind::Appr, Kind::Brok, Kind::Demol}) {
    SCOPED_TRACE(kindCaption(kind));
    testkit::ReportContent content = testkit::demoReportContent(kind);
    if (kind == Kind::Dev) {
      // The photo tables come from the enterprise and user files, themselves in odd case.
      content.rows.erase(28);
      content.rows.erase(30);
    }
    Harness exact(kind), odd(kind);
    ASSERT_TRUE(exact.import(testkit::buildReport(entriesOf(content, [](int, const std::string& n) { return n; }))))
        << exact.result.reason;
    ASSERT_TRUE(odd.import(testkit::buildReport(entriesOf(content, mixedCase)))) << odd.result.reason << "\n"
                                                                                 << odd.detailText();
    EXPECT_EQ(odd.snapshot(), exact.snapshot());
    if (kind == Kind::Dev) {
      EXPECT_FALSE(odd.rows("TB_YEAR_REPORT_INFO").empty());  // from tb_yr_invest.CDS or its twin
      EXPECT_EQ(odd.rows("TB_CORP_PHOTO").size(), 2 * content.rows.at(1).size());
    }
  }
}

TEST(ReportNames, TheVersionCheckFindsTbProjectInAnyCase) {
  Harness h(Kind::Dev, 1);
  const Snapshot before = h.snapshot();
  const testkit::ReportContent content = testkit::demoReportContent(Kind::Dev, 2);  // with REGION_CODE
  EXPECT_FALSE(
      h.import(testkit::buildReport(entriesOf(content, [](int, const std::string& n) { return asciiLower(n); }))));
  EXPECT_EQ(h.lastMessage(), "数据文件的版本高于数据库的版本，请先升级数据库，数据导入失败！") << h.detailText();
  EXPECT_EQ(h.snapshot(), before);
}

TEST(ReportNames, OfTwoEntriesThatDifferOnlyInCaseTheLaterWins) {
  const Kind kind = Kind::Prop;
  const testkit::ReportContent content = testkit::demoReportContent(kind);
  const std::string name(tableFileName(kind, 2));
  struct Case {
    const char* what;
    bool junkFirst;
    bool ok;
  };
  for (const Case c :
       {Case{"junk, then the table file", true, true}, Case{"the table file, then junk", false, false}}) {
    SCOPED_TRACE(c.what);
    Entries entries = entriesOf(content, [](int, const std::string& n) { return n; });
    const testkit::ReportEntry junk{asciiLower(name), "not a table file"};
    if (c.junkFirst)
      entries.insert(entries.begin(), junk);
    else
      entries.push_back(junk);
    Harness h(kind);
    EXPECT_EQ(h.import(testkit::buildReport(entries)), c.ok) << h.detailText();
    if (!c.ok) {
#ifdef _WIN32
      // One file there: the later entry's bytes under the name the folder got first.
      const std::string shown = name;
#else
      const std::string shown = asciiLower(name);
#endif
      EXPECT_EQ(h.missingFromDetail({"表文件 " + shown}), "") << h.detailText();
    }
  }
}

}  // namespace
}  // namespace halvoris::test
