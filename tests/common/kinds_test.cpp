#include "common/kinds.h"

#include <gtest/gtest.h>

#include <set>

namespace halvoris {
namespace {

TEST(Kinds, OnlyOneToFiveAreKinds) {
  EXPECT_FALSE(Kind::fromNumber(0));
  EXPECT_FALSE(Kind::fromNumber(6));
  EXPECT_FALSE(Kind::fromNumber(-1));
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(Kind::fromNumber(n)->number(), n);
}

TEST(Kinds, PerKindConstants) {
  struct Row {
    Kind kind;
    const char *caption, *key, *letter, *reportLetters, *mutex;
  };
  const Row rows[] = {
      {Kind::Dev, "开发企业", "Tamsik", "K", "KA", "MORV_Lorvane"},
      {Kind::Prop, "物业企业", "Brennick", "W", "W", "Brennick"},
      {Kind::Appr, "估价机构", "Varneth", "P", "P", "Varneth"},
      {Kind::Brok, "经济机构", "Solberk", "B", "B", "MORV_Solberk"},
      {Kind::Demol, "拆迁企业", "Draventi", "C", "C", "MORV_Draventi"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind.number());
    EXPECT_EQ(kindCaption(r.kind), r.caption);
    EXPECT_EQ(SystemKeys(r.kind), r.key);
    EXPECT_EQ(KindLetters(r.kind), r.letter);
    EXPECT_EQ(reportLetters(r.kind), r.reportLetters);
    EXPECT_EQ(SystemMutexNames(r.kind), r.mutex);
  }
}

TEST(Catalogue, SizesAndSampleEntries) {
  struct Row {
    Kind kind;
    int tables, keys, entry;
    const char *table, *key, *file;
  };
  // An empty key field arises in two ways: Dev's entry 48 lies past its 47 key fields, while
  // Prop's entry 1 is within its 9 and still has none. File names follow no single rule either,
  // since tbPGProjects loses its prefix and TBBADRECORD keeps it.
  const Row rows[] = {
      {Kind::Dev, 50, 47, 1, "TB_CORP_BASIC_INFO", "CORP_ID", "TB_CORP_BASIC_INFO.cds"},
      {Kind::Dev, 50, 47, 45, "TB_YEAR_REPORT_INFO", "YEARREPORTID", "TB_YEAR_REPORT_INFO.cds"},
      {Kind::Dev, 50, 47, 48, "TB_APTITUDE_DECLARE", "", "TB_APTITUDE_DECLARE.cds"},
      {Kind::Prop, 10, 9, 8, "TbCorpManageSystemInfo", "MANAGESYSTEMNUM", "CorpManageSystemInfo.cds"},
      {Kind::Prop, 10, 9, 1, "tbWYCorpBasicInfo", "", "WYCorpBasicInfo.cds"},
      {Kind::Appr, 13, 12, 5, "tbPGProjects", "PROJECTSEQ", "PGProjects.cds"},
      {Kind::Appr, 13, 12, 12, "tbPGAssessorsOfProject", "PEPNUM", "PGAssessorsOfProject.cds"},
      {Kind::Brok, 12, 11, 2, "TBBADRECORD", "BADRECORDNUM", "TBBADRECORD.cds"},
      {Kind::Demol, 10, 9, 2, "TBGOODRECORD", "GOODRECORDNUM", "TBGOODRECORD.cds"},
      {Kind::Demol, 10, 9, 10, "TBSENDFILE", "", "TBSENDFILE.cds"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.table));
    EXPECT_EQ(tableCount(r.kind), r.tables);
    EXPECT_EQ(static_cast<int>(catalogueKeyFields(r.kind).size()), r.keys);
    EXPECT_EQ(tableName(r.kind, r.entry), r.table);
    EXPECT_EQ(keyField(r.kind, r.entry), r.key);
    EXPECT_EQ(tableFileName(r.kind, r.entry), r.file);
  }
  // Numbers on both sides of Prop's range 1 to 10 throw instead of giving an empty name.
  EXPECT_THROW(tableName(Kind::Prop, 11), std::out_of_range);
  EXPECT_THROW(tableName(Kind::Prop, 0), std::out_of_range);
}

TEST(Catalogue, TableNamesAreUniqueWithinAKind) {
  for (Kind k : allKinds()) {
    // The set drops repeats, so a smaller size means a name occurs twice; names that differ only
    // in case count as different here.
    std::set<std::string_view> seen(catalogueTables(k).begin(), catalogueTables(k).end());
    EXPECT_EQ(seen.size(), catalogueTables(k).size()) << k.number();
  }
}

TEST(Catalogue, PurgeAndImportLists) {
  // Ranges run downwards, from first to last. With 1, Dev's entry 50 goes on its own and then 30
  // to 1, which leaves 31 to 49 alone.
  auto calls = purgeCalls(Kind::Dev, 1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, 50);
  EXPECT_EQ(calls[0].last, 50);
  EXPECT_EQ(calls[1].first, 30);
  EXPECT_EQ(calls[1].last, 1);
  EXPECT_EQ(importedEntryCount(Kind::Dev, 1), 30);
  EXPECT_EQ(importedEntryCount(Kind::Dev, 2), 47);
  const std::pair<Kind, int> others[] = {{Kind::Prop, 10}, {Kind::Appr, 13}, {Kind::Brok, 12}, {Kind::Demol, 10}};
  for (auto [k, n] : others) {
    calls = purgeCalls(k, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, n);
    EXPECT_EQ(calls[0].last, 1);
    // The last entry is purged but not imported: Prop purges 10 to 1 and imports 9.
    EXPECT_EQ(importedEntryCount(k, 1), n - 1);
  }
  calls = purgeCalls(Kind::Dev, 2);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, 50);
}

TEST(Catalogue, GeneratorNames) {
  // A leading TB in either case goes, with its underscore and any blanks; the rest is put in upper
  // case after GEN_, and inner underscores stay.
  const std::pair<const char*, const char*> cases[] = {
      {"TB_CORP_BASIC_INFO", "GEN_CORP_BASIC_INFO"},
      {"tbWYBadRecord", "GEN_WYBADRECORD"},
      {"TBBADRECORD", "GEN_BADRECORD"},
      {"TbCorpManageSystemInfo", "GEN_CORPMANAGESYSTEMINFO"},
      {"TB_ X ", "GEN_X"},
  };
  for (auto [table, gen] : cases) EXPECT_EQ(generatorName(table), gen) << table;
}

}  // namespace
}  // namespace halvoris
