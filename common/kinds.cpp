#include "common/kinds.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "common/text.h"

namespace halvoris {

namespace {

// The order is part of the data: purgeCalls() and importedEntryCount() name entries of this array
// by number (30, 47, 50), so a table inserted in the middle shifts what those numbers mean.
constexpr std::string_view DevTables[] = {
    "TB_CORP_BASIC_INFO",
    "TB_BAD_RECORD",
    "TB_BANK_CREDIT_LEVEL",
    "TB_CORP_ACCOUNT",
    "TB_CORP_APTITUDE",
    "TB_CORP_INVEST_INFO",
    "TB_CORP_STATUS",
    "TB_GOOD_RECORD",
    "TB_QUALITY_CERT",
    "TB_PROJECT",
    "TB_PROJ_CONS_CERTIFICATE_INFO",
    "TB_PROJ_CONS_LAND_CERT_INFO",
    "TB_PROJ_ENGINEERING_INFO",
    "TB_PROJ_LAND_CERT_INFO",
    "TB_PROJ_PRESELL_INFO",
    "TB_PROJ_PRESELL_CONSCERT",
    "TB_PROJ_PRESELL_CONSLAND",
    "TB_PROJ_PRESELL_ENGINEER_INFO",
    "TB_PROJ_PRESELL_LAND",
    "TB_USER_INFO",
    "TB_PERSON_RESPONSIBLE",
    "TB_PROFESSIONAL_DUTY",
    "TB_USER_CERT_CARD",
    "TB_USER_DUTY",
    "TB_USER_SPECIALTY",
    "TB_CORP_LEGAL_PERSON",
    "TB_PROJECT_MANAGER",
    "TB_CORP_PHOTO",
    "TB_PROJ_PHOTO",
    "TB_USER_PHOTO",
    "TB_PROJ_STAT",
    "TB_PROJ_SINGLEBUILDING",
    "TB_PROJ_ROOMS",
    "TB_PROJ_ROOMRENT",
    "TB_PROJ_ROOMSELL",
    "TB_PROJ_ROOMLOAN",
    "TB_YR_SELL_INFO",
    "TB_YR_FUND_SOURCE",
    "TB_YR_LAND",
    "TB_USE_FOREIGN_FUND",
    "TB_YR_OTHER_GUIDELINE",
    "TB_YR_AREA",
    "TB_YR_WORK",
    "TB_YR_INVEST",
    "TB_YEAR_REPORT_INFO",
    "TB_SEND_ALERTFILE",
    "TB_LOG_DELETE",
    "TB_APTITUDE_DECLARE",
    "TB_APTITUDE_YEARCHECK",
    "TB_SEND_FILE",
};

// Runs parallel to DevTables, with "" holding the place of a table without a key field; dropping a
// blank would shift each later key onto the wrong table. Entry 10, for example, pairs TB_PROJECT
// with PROJECTNUM. The last three tables, 48 to 50, have no element here.
constexpr std::string_view DevKeyFields[] = {
    "CORP_ID",
    "BADRECORDNUM",
    "BANK_CREDIT_LEVEL_ID",
    "",
    "APTITUDE_SEQ",
    "",
    "",
    "GOODRECORDNUM",
    "QUALITYSEQ",
    "PROJECTNUM",
    "CONSCERTIFICATE_ID",
    "CONSLANDCERTIFICATE_ID",
    "ENGINEERING_ID",
    "LANDCERTIFICATE_ID",
    "PRESELLCERTIFICATE_ID",
    "",
    "",
    "",
    "",
    "USERNUM",
    "",
    "",
    "",
    "",
    "",
    "",
    "PROJECTMANAGERNUM",
    "CORP_PHOTO_ID",
    "PROJECT_PHOTO_ID",
    "USERNUM",
    "STATID",
    "SINGLEBUILDING_ID",
    "ROOM_ID",
    "RENTID",
    "SELLID",
    "LOANID",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "YEARREPORTID",
    "SEND_FILE_NUM",
    "DELETEID",
};

// For kinds 2 to 5 the send-file table stands last and is the one entry that the key-field array
// leaves out. importedEntryCount() relies on that to exclude it.
constexpr std::string_view PropTables[] = {
    "tbWYCorpBasicInfo", "tbWYBadRecord",           "tbWYGoodRecord",         "tbWYProjects", "tbWYManagementStaff",
    "tbWYEmployeeRole",  "tbWYMainManagementStaff", "TbCorpManageSystemInfo", "tbWYPicture",  "TBSENDFILE",
};
constexpr std::string_view PropKeyFields[] = {
    "", "BADRECORDNUM", "GOODRECORDNUM", "PROJECTSEQ", "STAFFSEQ", "", "", "MANAGESYSTEMNUM", "CORPPICNUM",
};

constexpr std::string_view ApprTables[] = {
    "tbPGCorpInfo",   "tbPGPicture",         "tbPGBadRecord",         "tbPGGoodRecord",
    "tbPGProjects",   "tbPGPrjAssMethods",   "tbPREmployeeBasicInfo", "tbPRBadRecord",
    "tbPRGoodRecord", "tbPRResearchAbility", "tbPREmployeeRole",      "tbPGAssessorsOfProject",
    "TBSENDFILE",
};
constexpr std::string_view ApprKeyFields[] = {
    "", "CORPPICNUM",  "BADRECORDNUM", "GOODRECORDNUM", "PROJECTSEQ",
    "", "EMPLOYEESEQ", "BADRECORDSEQ", "GOODRECORDSEQ", "ABILITYSEQ",
    "", "PEPNUM",
};

constexpr std::string_view BrokTables[] = {
    "TBCORPINFO",        "TBBADRECORD",        "TBGOODRECORD",      "TBEMPLOYEEBASICINFO",
    "TBBROKERBADRECORD", "TBBROKERGOODRECORD", "TBEMPLOYEEROLE",    "TBFURTHEREDUCATION",
    "TBRESEARCHABILITY", "TBPICTURE",          "TBEMPLOYEEPICTURE", "TBSENDFILE",
};
constexpr std::string_view BrokKeyFields[] = {
    "",
    "BADRECORDNUM",
    "GOODRECORDNUM",
    "EMPLOYEESEQ",
    "BADRECORDSEQ",
    "GOODRECORDSEQ",
    "",
    "EDUCATIONSEQ",
    "ABILITYSEQ",
    "CORPPICNUM",
    "",
};

constexpr std::string_view DemolTables[] = {
    "TBCORPBASICINFO", "TBGOODRECORD",          "TBBADRECORD",   "TBPROJECTS",     "TBMANAGEMENTSTAFF",
    "TBEMPLOYEEROLE",  "TBMAINMANAGEMENTSTAFF", "TBCORPPICTURE", "TBSTAFFPICTURE", "TBSENDFILE",
};
constexpr std::string_view DemolKeyFields[] = {
    "", "GOODRECORDNUM", "BADRECORDNUM", "PROJECTSEQ", "STAFFSEQ", "", "", "CORPPICNUM", "",
};

// The purge calls and the entries an import fills, by the database's schema generation.
struct SchemaRules {
  std::span<const PurgeCall> purge;
  int importedEntries;
};

constexpr PurgeCall DevFirstPurge[] = {{50, 50}, {30, 1}};
constexpr PurgeCall DevPurge[] = {{50, 1}};
constexpr PurgeCall PropPurge[] = {{10, 1}};
constexpr PurgeCall ApprPurge[] = {{13, 1}};
constexpr PurgeCall BrokPurge[] = {{12, 1}};
constexpr PurgeCall DemolPurge[] = {{10, 1}};

// Everything the tool knows of one kind. A new kind is a new record here (and its number in
// Kind::kCount); every list of kinds, in the window, the command line and its pages, is made from these.
struct KindRecord {
  Kind kind;
  std::string_view caption;
  std::string_view systemKey;
  std::string_view letter;
  std::string_view reportLetters;  // a report's file name may begin with any of these; the kind's letter first
  std::string_view mutexName;
  std::span<const std::string_view> tables;
  std::span<const std::string_view> keyFields;
  std::size_t fileNameDrops;  // characters of the table name left out of its file name
  SysInfoProbe probe;
  SchemaRules firstGeneration;  // schema version 1 (and a version not stored)
  SchemaRules laterGenerations;
};

constexpr SysInfoProbe kDevProbe{"Select * from tb_sys_info ", "FULL_CORPCODE", "DB_Version"};
constexpr SysInfoProbe kOtherProbe{"Select * from TBSYSINFO ", "FULLCORPCODE", ""};

constexpr KindRecord kRecords[] = {
    {.kind = Kind::Dev,
     .caption = "开发企业",
     .systemKey = "Tamsik",
     .letter = "K",
     .reportLetters = "KA",
     .mutexName = "MORV_Lorvane",
     .tables = DevTables,
     .keyFields = DevKeyFields,
     .fileNameDrops = 0,
     .probe = kDevProbe,
     .firstGeneration = {DevFirstPurge, 30},
     .laterGenerations = {DevPurge, 47}},
    {.kind = Kind::Prop,
     .caption = "物业企业",
     .systemKey = "Brennick",
     .letter = "W",
     .reportLetters = "W",
     .mutexName = "Brennick",
     .tables = PropTables,
     .keyFields = PropKeyFields,
     .fileNameDrops = 2,
     .probe = kOtherProbe,
     .firstGeneration = {PropPurge, 9},
     .laterGenerations = {PropPurge, 9}},
    {.kind = Kind::Appr,
     .caption = "估价机构",
     .systemKey = "Varneth",
     .letter = "P",
     .reportLetters = "P",
     .mutexName = "Varneth",
     .tables = ApprTables,
     .keyFields = ApprKeyFields,
     .fileNameDrops = 2,
     .probe = kOtherProbe,
     .firstGeneration = {ApprPurge, 12},
     .laterGenerations = {ApprPurge, 12}},
    {.kind = Kind::Brok,
     .caption = "经济机构",
     .systemKey = "Solberk",
     .letter = "B",
     .reportLetters = "B",
     .mutexName = "MORV_Solberk",
     .tables = BrokTables,
     .keyFields = BrokKeyFields,
     .fileNameDrops = 0,
     .probe = kOtherProbe,
     .firstGeneration = {BrokPurge, 11},
     .laterGenerations = {BrokPurge, 11}},
    {.kind = Kind::Demol,
     .caption = "拆迁企业",
     .systemKey = "Draventi",
     .letter = "C",
     .reportLetters = "C",
     .mutexName = "MORV_Draventi",
     .tables = DemolTables,
     .keyFields = DemolKeyFields,
     .fileNameDrops = 0,
     .probe = kOtherProbe,
     .firstGeneration = {DemolPurge, 9},
     .laterGenerations = {DemolPurge, 9}},
};

constexpr bool recordsAreSound() {
  if (std::size(kRecords) != static_cast<std::size_t>(Kind::kCount)) return false;
  for (std::size_t i = 0; i < std::size(kRecords); ++i) {
    const KindRecord& r = kRecords[i];
    // Kinds are numbered 1, 2, ... in the records' order; the key-field array never outgrows the tables.
    if (r.kind.number() != static_cast<int>(i) + 1 || r.keyFields.size() > r.tables.size()) return false;
    if (r.letter.size() != 1 || !r.reportLetters.starts_with(r.letter)) return false;
    for (const SchemaRules& rules : {r.firstGeneration, r.laterGenerations}) {
      if (rules.importedEntries < 1 || rules.importedEntries > static_cast<int>(r.tables.size())) return false;
      for (const PurgeCall& call : rules.purge)
        if (call.last < 1 || call.first < call.last || call.first > static_cast<int>(r.tables.size())) return false;
    }
  }
  return true;
}
static_assert(recordsAreSound());
static_assert(std::size(DevTables) == 50 && std::size(DevKeyFields) == 47);
static_assert(std::size(PropTables) == 10 && std::size(PropKeyFields) == 9);
static_assert(std::size(ApprTables) == 13 && std::size(ApprKeyFields) == 12);
static_assert(std::size(BrokTables) == 12 && std::size(BrokKeyFields) == 11);
static_assert(std::size(DemolTables) == 10 && std::size(DemolKeyFields) == 9);

template <std::size_t... I>
constexpr std::array<Kind, sizeof...(I)> kindsOf(std::index_sequence<I...>) {
  return {kRecords[I].kind...};
}
constexpr auto kKinds = kindsOf(std::make_index_sequence<std::size(kRecords)>());

const KindRecord& recordOf(Kind kind) { return kRecords[static_cast<std::size_t>(kind.number() - 1)]; }

}  // namespace

// The one way from a plain number to a Kind, as the constructor is private. 0 and 6 both give an
// empty result instead of a Kind that would index outside the arrays.
std::optional<Kind> Kind::fromNumber(int number) {
  if (number < 1 || number > kCount) return std::nullopt;
  return kKinds[static_cast<std::size_t>(number - 1)];
}

std::span<const Kind> allKinds() { return kKinds; }

std::string_view kindCaption(Kind kind) { return recordOf(kind).caption; }
std::string_view SystemKeys(Kind kind) { return recordOf(kind).systemKey; }
std::string_view KindLetters(Kind kind) { return recordOf(kind).letter; }
std::string_view reportLetters(Kind kind) { return recordOf(kind).reportLetters; }
std::string_view SystemMutexNames(Kind kind) { return recordOf(kind).mutexName; }

std::span<const std::string_view> catalogueTables(Kind kind) { return recordOf(kind).tables; }
std::span<const std::string_view> catalogueKeyFields(Kind kind) { return recordOf(kind).keyFields; }

int tableCount(Kind kind) { return static_cast<int>(catalogueTables(kind).size()); }

std::string_view tableName(Kind kind, int entry) {
  const auto tables = catalogueTables(kind);
  // Checked before the subtraction below, since entry 0 would otherwise become a huge index. A bad
  // number throws here, whereas keyField() answers it with an empty view.
  if (entry < 1 || entry > static_cast<int>(tables.size()))
    throw std::out_of_range("catalogue entry " + std::to_string(entry) + " of kind " + std::to_string(kind.number()));
  return tables[static_cast<std::size_t>(entry - 1)];
}

std::string_view keyField(Kind kind, int entry) {
  const auto keys = catalogueKeyFields(kind);
  // Entry 48 of kind 1 is a valid table but lies past the 47 key fields, so it means "no key
  // field" and is not an error.
  if (entry < 1 || entry > static_cast<int>(keys.size())) return {};
  return keys[static_cast<std::size_t>(entry - 1)];
}

std::string tableFileName(Kind kind, int entry) {
  std::string_view name = tableName(kind, entry);
  name.remove_prefix(std::min(recordOf(kind).fileNameDrops, name.size()));
  return std::string(name) + ".cds";
}

namespace {
const SchemaRules& schemaRules(Kind kind, int schemaVersion) {
  const KindRecord& r = recordOf(kind);
  return schemaVersion < 2 ? r.firstGeneration : r.laterGenerations;
}
}  // namespace

std::vector<PurgeCall> purgeCalls(Kind kind, int schemaVersion) {
  const auto purge = schemaRules(kind, schemaVersion).purge;
  return {purge.begin(), purge.end()};
}

int importedEntryCount(Kind kind, int schemaVersion) { return schemaRules(kind, schemaVersion).importedEntries; }

std::string generatorName(std::string_view table) {
  // "TB_PROJECT" gives "GEN_PROJECT" and "tbWYProjects" gives "GEN_WYPROJECTS". An underscore
  // anywhere in the name selects the three-character prefix.
  const std::size_t prefix = table.find('_') != std::string_view::npos ? 3 : 2;
  // substr() throws when the start lies past the end, so a name no longer than its prefix yields
  // an empty rest and the result is just "GEN_".
  const std::string_view rest = table.size() > prefix ? table.substr(prefix) : std::string_view();
  return "GEN_" + asciiUpper(trimBlanks(rest));
}

SysInfoProbe sysInfoProbe(Kind kind) { return recordOf(kind).probe; }

}  // namespace halvoris
