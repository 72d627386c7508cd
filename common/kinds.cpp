/*
 * Answers lookups about the five enterprise kinds from constant arrays, and derives from them the
 * report file names, the generator names and the entry ranges that a purge or an import covers. A
 * Kind is one of the five constants or comes out of fromNumber(), so the lookups index by it
 * without a range check. Entry numbers start at 1 and are shared by a kind's table array and
 * key-field array, so one number must mean the same table in both. Nothing here changes at run
 * time, and the views and spans handed out stay valid as long as the program runs.
 */
#include "common/kinds.h"

#include <array>
#include <stdexcept>

#include "common/text.h"

namespace halvoris {

namespace {

// Position decides the number: the element at i must be the kind numbered i + 1, because
// fromNumber() and index() both convert by subtracting 1.
constexpr std::array<Kind, 5> kKinds{Kind::Dev, Kind::Prop, Kind::Appr, Kind::Brok, Kind::Demol};

// This array and the three after it run in kind order. A string left out at the end would still
// compile and read as an empty text.
constexpr std::array<std::string_view, 5> kCaptions{"开发企业", "物业企业", "估价机构", "经济机构", "拆迁企业"};
constexpr std::array<std::string_view, 5> kSystemKeys{"Tamsik", "Brennick", "Varneth", "Solberk", "Draventi"};
constexpr std::array<std::string_view, 5> kKindLetters{"K", "W", "P", "B", "C"};
// Spelled out because the names follow no common rule: kinds 2 and 3 reuse their registry key,
// while the others carry a prefix, and kind 1 also has a different word after it.
constexpr std::array<std::string_view, 5> kSystemMutexNames{"MORV_Lorvane", "Brennick", "Varneth", "MORV_Solberk",
                                                            "MORV_Draventi"};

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

// These catch an added or lost element, but not two swapped ones: the order still has to be
// checked by eye when an array changes.
static_assert(std::size(DevTables) == 50 && std::size(DevKeyFields) == 47);
static_assert(std::size(PropTables) == 10 && std::size(PropKeyFields) == 9);
static_assert(std::size(ApprTables) == 13 && std::size(ApprKeyFields) == 12);
static_assert(std::size(BrokTables) == 12 && std::size(BrokKeyFields) == 11);
static_assert(std::size(DemolTables) == 10 && std::size(DemolKeyFields) == 9);

// Kind 1 gives 0 and kind 5 gives 4, which is the whole range of the five-element arrays.
std::size_t index(Kind kind) { return static_cast<std::size_t>(kind.number() - 1); }

}  // namespace

// The one way from a plain number to a Kind, as the constructor is private. 0 and 6 both give an
// empty result instead of a Kind that would index outside the arrays.
std::optional<Kind> Kind::fromNumber(int number) {
  if (number < 1 || number > kCount) return std::nullopt;
  return kKinds[static_cast<std::size_t>(number - 1)];
}

std::span<const Kind> allKinds() { return kKinds; }

std::string_view kindCaption(Kind kind) { return kCaptions[index(kind)]; }
std::string_view SystemKeys(Kind kind) { return kSystemKeys[index(kind)]; }
std::string_view KindLetters(Kind kind) { return kKindLetters[index(kind)]; }
std::string_view SystemMutexNames(Kind kind) { return kSystemMutexNames[index(kind)]; }

std::span<const std::string_view> catalogueTables(Kind kind) {
  switch (kind.number()) {
    case 1:
      return DevTables;
    case 2:
      return PropTables;
    case 3:
      return ApprTables;
    case 4:
      return BrokTables;
    // Only kind 5 can arrive here. A sixth kind would also land here and silently get the tables
    // of kind 5 unless it is given a case, and the same holds in catalogueKeyFields().
    default:
      return DemolTables;
  }
}

std::span<const std::string_view> catalogueKeyFields(Kind kind) {
  switch (kind.number()) {
    case 1:
      return DevKeyFields;
    case 2:
      return PropKeyFields;
    case 3:
      return ApprKeyFields;
    case 4:
      return BrokKeyFields;
    default:
      return DemolKeyFields;
  }
}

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
  // Entry 1 of kind 2 becomes "WYCorpBasicInfo.cds" and its entry 10 "SENDFILE.cds", while kind 1
  // keeps the full name, as in "TB_PROJECT.cds".
  if (kind == Kind::Prop || kind == Kind::Appr) name.remove_prefix(2);
  return std::string(name) + ".cds";
}

std::vector<PurgeCall> purgeCalls(Kind kind, int schemaVersion) {
  // Below schema version 2 the purge takes entry 50 first and then 30 down to 1, leaving 31 to 49
  // untouched. The other kinds ignore the version.
  if (kind == Kind::Dev && schemaVersion < 2) return {{50, 50}, {30, 1}};
  return {{tableCount(kind), 1}};
}

int importedEntryCount(Kind kind, int schemaVersion) {
  // 30 matches the range purged for the old schema, and 47 is the length of DevKeyFields. Both are
  // literals, so they must be changed together with the arrays.
  if (kind == Kind::Dev) return schemaVersion < 2 ? 30 : 47;
  return static_cast<int>(catalogueKeyFields(kind).size());
}

std::string generatorName(std::string_view table) {
  // "TB_PROJECT" gives "GEN_PROJECT" and "tbWYProjects" gives "GEN_WYPROJECTS". An underscore
  // anywhere in the name selects the three-character prefix.
  const std::size_t prefix = table.find('_') != std::string_view::npos ? 3 : 2;
  // substr() throws when the start lies past the end, so a name no longer than its prefix yields
  // an empty rest and the result is just "GEN_".
  const std::string_view rest = table.size() > prefix ? table.substr(prefix) : std::string_view();
  return "GEN_" + asciiUpper(trimBlanks(rest));
}

SysInfoProbe sysInfoProbe(Kind kind) {
  if (kind == Kind::Dev) return {"Select * from tb_sys_info ", "FULL_CORPCODE", "DB_Version"};
  return {"Select * from TBSYSINFO ", "FULLCORPCODE", ""};
}

}  // namespace halvoris
