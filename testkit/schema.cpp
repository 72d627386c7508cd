#include "testkit/schema.h"

#include <cstdio>
#include <stdexcept>

#include "common/text.h"

namespace halvoris::testkit {

namespace {

// A column together with the schema generation that introduced it. tableDefs compares the two and
// passes on the bare ColumnDef, so the generation does not reach the finished table.
struct Spec {
  ColumnDef column;
  int sinceGeneration = 1;
};
using Specs = std::vector<Spec>;

// The helpers from here to binary() fill in the leading members of ColumnDef and leave
// sinceGeneration at 1, so a column made by them belongs to the schema from the first generation
// on.
Spec smallint(std::string name) { return {{std::move(name), ColumnType::SmallInt}}; }
Spec integer(std::string name) { return {{std::move(name), ColumnType::Integer}}; }
Spec bigint(std::string name) { return {{std::move(name), ColumnType::BigInt}}; }
// The precision goes into the member that holds the length of CHAR and VARCHAR columns;
// columnTypeSql reads it back from there, so 15 and 2 come out as NUMERIC(15,2).
Spec numeric(std::string name, int precision, int scale) {
  return {{std::move(name), ColumnType::Numeric, precision, scale}};
}
// Of the 15 digits two are decimals, which leaves 13 before the point; measure() below leaves 14
// before the point and four after it.
Spec money(std::string name) { return numeric(std::move(name), 15, 2); }
Spec measure(std::string name) { return numeric(std::move(name), 18, 4); }
Spec float64(std::string name) { return {{std::move(name), ColumnType::Double}}; }
Spec dateCol(std::string name) { return {{std::move(name), ColumnType::Date}}; }
Spec timeCol(std::string name) { return {{std::move(name), ColumnType::Time}}; }
Spec timestamp(std::string name) { return {{std::move(name), ColumnType::Timestamp}}; }
// Lengths count bytes in a database made by createDatabaseScript, since its character set is NONE:
// a CHAR(6) holds six ASCII digits but just three characters of two bytes each.
Spec fixedChar(std::string name, int length) { return {{std::move(name), ColumnType::Char, length}}; }
Spec varchar(std::string name, int length) { return {{std::move(name), ColumnType::VarChar, length}}; }
Spec memo(std::string name) { return {{std::move(name), ColumnType::TextBlob}}; }
Spec binary(std::string name) { return {{std::move(name), ColumnType::BinaryBlob}}; }

// Column lists in catalogue order. A table's key column comes first as INTEGER unless the list
// names it (to give it another type or place).

std::vector<Specs> devColumns() {
  // Columns that refer to another table and recur in many of the lists below. Each use copies the
  // Spec, so a changed name or type here changes every list that uses it.
  const Spec corp = integer("CORP_ID");
  const Spec proj = integer("PROJECTNUM");
  const Spec user = integer("USERNUM");
  const Spec presell = integer("PRESELLCERTIFICATE_ID");
  // Puts the company, year and month columns in front of the given ones: two columns passed in
  // give a list of five. Entry 45 starts with year and month and has the company third, so it is
  // spelled out instead.
  auto monthly = [&](Specs more) {
    Specs s{corp, smallint("YEARNUM"), smallint("MONTHNUM")};
    s.insert(s.end(), more.begin(), more.end());
    return s;
  };
  // The place in this list is what ties columns to a table: the n-th element describes catalogue
  // entry n, and the numbers in the comments are for the reader alone. A list added or moved in
  // the middle shifts all those after it. A column of a later generation is written as a braced
  // pair of a helper's column and the generation, as REGION_CODE in entry 10 shows.
  return {
      // 1 TB_CORP_BASIC_INFO
      {varchar("FULL_CORPCODE", 30), varchar("CORP_NAME", 100), varchar("CORP_SHORTNAME", 40), money("REG_CAPITAL"),
       dateCol("FOUND_DATE"), varchar("LEGAL_PERSON", 30), fixedChar("POSTCODE", 6), varchar("ADDRESS", 200),
       varchar("PHONE", 30), memo("INTRODUCTION"), timestamp("UPDATE_TIME")},
      // 2 TB_BAD_RECORD
      {corp, varchar("RECORD_TITLE", 100), memo("RECORD_CONTENT"), money("PENALTY_AMOUNT"), dateCol("RECORD_DATE"),
       varchar("DEPT_NAME", 60)},
      // 3 TB_BANK_CREDIT_LEVEL
      {corp, varchar("BANK_NAME", 60), fixedChar("CREDIT_LEVEL", 4), dateCol("RATE_DATE"), varchar("REMARK", 200)},
      // 4 TB_CORP_ACCOUNT
      {corp, varchar("BANK_NAME", 60), fixedChar("ACCOUNT_NO", 24), varchar("ACCOUNT_NAME", 100), dateCol("OPEN_DATE")},
      // 5 TB_CORP_APTITUDE
      {corp, fixedChar("APTITUDE_LEVEL", 2), varchar("CERT_NO", 40), dateCol("ISSUE_DATE"), dateCol("VALID_DATE"),
       varchar("ISSUE_ORGAN", 100)},
      // 6 TB_CORP_INVEST_INFO
      {corp, varchar("INVESTOR_NAME", 100), money("INVEST_AMOUNT"), measure("INVEST_RATIO"),
       varchar("INVEST_MODE", 20)},
      // 7 TB_CORP_STATUS
      {corp, fixedChar("STATUS_CODE", 2), varchar("STATUS_DESC", 100), dateCol("CHANGE_DATE")},
      // 8 TB_GOOD_RECORD
      {corp, varchar("RECORD_TITLE", 100), memo("RECORD_CONTENT"), dateCol("AWARD_DATE"), varchar("AWARD_ORGAN", 100)},
      // 9 TB_QUALITY_CERT
      {corp, varchar("CERT_NAME", 100), varchar("CERT_NO", 40), dateCol("ISSUE_DATE"), binary("CERT_SCAN")},
      // 10 TB_PROJECT; REGION_CODE came with the second generation of the schema
      {corp,
       varchar("PROJECT_NAME", 100),
       varchar("PROJECT_ADDRESS", 200),
       measure("LAND_AREA"),
       measure("BUILD_AREA"),
       money("TOTAL_INVEST"),
       dateCol("START_DATE"),
       dateCol("FINISH_DATE"),
       {fixedChar("REGION_CODE", 6).column, 2}},
      // 11 TB_PROJ_CONS_CERTIFICATE_INFO
      {proj, varchar("CERT_NO", 40), dateCol("ISSUE_DATE"), varchar("BUILD_SCALE", 100)},
      // 12 TB_PROJ_CONS_LAND_CERT_INFO
      {proj, varchar("CERT_NO", 40), varchar("LAND_USE", 40), measure("LAND_AREA"), dateCol("ISSUE_DATE")},
      // 13 TB_PROJ_ENGINEERING_INFO
      {proj, varchar("CERT_NO", 40), money("CONTRACT_PRICE"), varchar("BUILDER_NAME", 100), dateCol("ISSUE_DATE")},
      // 14 TB_PROJ_LAND_CERT_INFO
      {proj, varchar("CERT_NO", 40), varchar("LAND_USE", 40), measure("LAND_AREA"), smallint("USE_YEARS"),
       dateCol("ISSUE_DATE")},
      // 15 TB_PROJ_PRESELL_INFO
      {proj, varchar("PRESELL_NO", 40), measure("PRESELL_AREA"), integer("HOUSE_COUNT"), dateCol("ISSUE_DATE")},
      // 16 TB_PROJ_PRESELL_CONSCERT
      {presell, integer("CONSCERTIFICATE_ID"), varchar("REMARK", 100)},
      // 17 TB_PROJ_PRESELL_CONSLAND
      {presell, integer("CONSLANDCERTIFICATE_ID"), varchar("REMARK", 100)},
      // 18 TB_PROJ_PRESELL_ENGINEER_INFO
      {presell, integer("ENGINEERING_ID"), varchar("REMARK", 100)},
      // 19 TB_PROJ_PRESELL_LAND
      {presell, integer("LANDCERTIFICATE_ID"), varchar("REMARK", 100)},
      // 20 TB_USER_INFO
      {corp, varchar("USER_NAME", 30), fixedChar("SEX", 2), dateCol("BIRTHDAY"), fixedChar("ID_CARD", 18),
       varchar("EDUCATION", 20), memo("RESUME")},
      // 21 TB_PERSON_RESPONSIBLE
      {corp, user, varchar("DUTY_NAME", 40), dateCol("START_DATE")},
      // 22 TB_PROFESSIONAL_DUTY
      {user, varchar("DUTY_NAME", 40), fixedChar("DUTY_LEVEL", 2), dateCol("GRANT_DATE")},
      // 23 TB_USER_CERT_CARD
      {user, varchar("CARD_NAME", 60), varchar("CARD_NO", 40), dateCol("ISSUE_DATE"), dateCol("VALID_DATE")},
      // 24 TB_USER_DUTY
      {user, varchar("DUTY_NAME", 40), dateCol("APPOINT_DATE")},
      // 25 TB_USER_SPECIALTY
      {user, varchar("SPECIALTY", 60), smallint("YEARS_WORKED")},
      // 26 TB_CORP_LEGAL_PERSON
      {corp, varchar("PERSON_NAME", 30), fixedChar("ID_CARD", 18), varchar("PHONE", 30)},
      // 27 TB_PROJECT_MANAGER
      {proj, user, varchar("MANAGER_NAME", 30), varchar("CERT_NO", 40)},
      // 28 TB_CORP_PHOTO
      {corp, varchar("PHOTO_TITLE", 60), binary("PHOTO")},
      // 29 TB_PROJ_PHOTO
      {proj, varchar("PHOTO_TITLE", 60), binary("PHOTO"), dateCol("SHOT_DATE")},
      // 30 TB_USER_PHOTO
      {binary("PHOTO"), varchar("PHOTO_NOTE", 60)},
      // 31 TB_PROJ_STAT
      {proj, dateCol("STAT_DATE"), measure("SOLD_AREA"), money("SOLD_AMOUNT"), integer("UNSOLD_COUNT")},
      // 32 TB_PROJ_SINGLEBUILDING
      {proj, varchar("BUILDING_NAME", 60), smallint("FLOOR_COUNT"), measure("BUILD_AREA")},
      // 33 TB_PROJ_ROOMS
      {bigint("ROOM_ID"), integer("SINGLEBUILDING_ID"), fixedChar("ROOM_NO", 8), smallint("FLOOR_NO"),
       measure("ROOM_AREA"), varchar("ROOM_USE", 20)},
      // 34 TB_PROJ_ROOMRENT
      {bigint("ROOM_ID"), varchar("TENANT_NAME", 60), money("MONTH_RENT"), dateCol("RENT_START"), dateCol("RENT_END")},
      // 35 TB_PROJ_ROOMSELL
      {bigint("ROOM_ID"), varchar("BUYER_NAME", 60), money("SELL_PRICE"), timestamp("CONTRACT_TIME")},
      // 36 TB_PROJ_ROOMLOAN
      {bigint("ROOM_ID"), varchar("BANK_NAME", 60), money("LOAN_AMOUNT"), float64("LOAN_RATE"), dateCol("LOAN_DATE")},
      // 37 TB_YR_SELL_INFO
      monthly({measure("SELL_AREA"), money("SELL_AMOUNT")}),
      // 38 TB_YR_FUND_SOURCE
      monthly({money("OWN_FUND"), money("BANK_LOAN"), money("OTHER_FUND")}),
      // 39 TB_YR_LAND
      monthly({measure("LAND_BOUGHT"), money("LAND_PRICE")}),
      // 40 TB_USE_FOREIGN_FUND
      monthly({money("FOREIGN_FUND"), varchar("CURRENCY_NAME", 20)}),
      // 41 TB_YR_OTHER_GUIDELINE
      monthly({varchar("GUIDELINE_NAME", 60), float64("GUIDELINE_AMOUNT")}),
      // 42 TB_YR_AREA
      monthly({measure("NEW_AREA"), measure("DONE_AREA")}),
      // 43 TB_YR_WORK
      monthly({integer("STAFF_COUNT"), memo("WORK_NOTE")}),
      // 44 TB_YR_INVEST
      monthly({money("INVEST_AMOUNT"), money("HOUSE_INVEST")}),
      // 45 TB_YEAR_REPORT_INFO
      {smallint("YEARNUM"), smallint("MONTHNUM"), corp, dateCol("SEND_DATE"), fixedChar("REPORT_STATE", 1),
       varchar("AUDIT_NOTE", 200)},
      // 46 TB_SEND_ALERTFILE
      {corp, varchar("FILE_NAME", 100), timestamp("SEND_TIME"), memo("ALERT_TEXT")},
      // 47 TB_LOG_DELETE
      {bigint("DELETEID"), varchar("DELETED_TABLE", 40), integer("DELETED_KEY"), dateCol("DELETE_DATE"),
       timeCol("DELETE_TIME"), varchar("OPERATOR_NAME", 30)},
      // 48 TB_APTITUDE_DECLARE
      {corp, fixedChar("DECLARE_LEVEL", 2), dateCol("DECLARE_DATE"), memo("DECLARE_NOTE")},
      // 49 TB_APTITUDE_YEARCHECK
      {corp, smallint("CHECK_YEAR"), varchar("CHECK_RESULT", 40), dateCol("CHECK_DATE")},
      // 50 TB_SEND_FILE
      {corp, varchar("FILE_NAME", 100), dateCol("SEND_DATE"), timeCol("SEND_TIME"), binary("FILE_DATA")},
  };
}

// Tables that kinds 2 to 5 share in shape.
Specs corpInfo() {
  // Stands first in the lists of kinds 2 to 5, so an edit here changes the company table of all
  // four. The names have no underscores, unlike FULL_CORPCODE and its neighbours in kind 1.
  return {varchar("FULLCORPCODE", 30), varchar("CORPNAME", 100), varchar("CORPADDRESS", 200), money("REGCAPITAL"),
          dateCol("FOUNDDATE"),        fixedChar("POSTCODE", 6), memo("INTRODUCTION")};
}
// The callers pass RECORDDATE for bad records and AWARDDATE for good ones; the other three
// columns, PENALTY among them, are the same in both tables.
Specs corpRecord(const char* dateColumn) {
  return {varchar("RECORDTITLE", 100), memo("RECORDCONTENT"), dateCol(dateColumn), money("PENALTY")};
}
// The argument names the column with the number of the person concerned. Kinds 3 and 4 use this
// shape for both their bad and their good records of persons, with identical columns.
Specs personRecord(const char* person) { return {integer(person), varchar("RECORDTITLE", 100), dateCol("RECORDDATE")}; }
// Kinds 2 and 5 pass STAFFNAME, kinds 3 and 4 EMPLOYEENAME; the rest of the table does not vary.
Specs staff(const char* nameColumn) {
  return {varchar(nameColumn, 30), fixedChar("SEX", 2),   dateCol("BIRTHDAY"),
          fixedChar("IDCARD", 18), varchar("CERTNO", 40), memo("RESUME")};
}
// The argument is the column that refers to the person: STAFFSEQ in kinds 2 and 5, EMPLOYEESEQ in
// kinds 3 and 4.
Specs role(const char* person) { return {integer(person), varchar("ROLENAME", 40), dateCol("STARTDATE")}; }
Specs mainStaff() { return {integer("STAFFSEQ"), varchar("DUTYNAME", 40), timestamp("APPOINTTIME")}; }
Specs picture() { return {varchar("PICTITLE", 60), binary("PICTURE"), timeCol("SHOTTIME")}; }
Specs research() {
  return {integer("EMPLOYEESEQ"), varchar("PAPERTITLE", 100), dateCol("PUBLISHDATE"), memo("ABSTRACTTEXT")};
}
// Closes the list of each of the kinds 2 to 5. It pairs a DATE with a separate TIME column and
// ends in a binary blob, so every one of these kinds has such columns to test with.
Specs sendFile() { return {varchar("FILENAME", 100), dateCol("SENDDATE"), timeCol("SENDTIME"), binary("FILEDATA")}; }

// Ten lists in catalogue order. As in devColumns, position alone assigns them to tables, and so it
// does in the three functions that follow.
std::vector<Specs> propColumns() {
  return {
      corpInfo(),                                                                           // 1 tbWYCorpBasicInfo
      corpRecord("RECORDDATE"),                                                             // 2 tbWYBadRecord
      corpRecord("AWARDDATE"),                                                              // 3 tbWYGoodRecord
      {varchar("PROJECTNAME", 100), varchar("PROJECTADDRESS", 200), measure("MANAGEAREA"),  // 4 tbWYProjects
       money("FEEPERMETER"), dateCol("TAKEOVERDATE")},
      staff("STAFFNAME"),                                                     // 5 tbWYManagementStaff
      role("STAFFSEQ"),                                                       // 6 tbWYEmployeeRole
      mainStaff(),                                                            // 7 tbWYMainManagementStaff
      {varchar("SYSTEMNAME", 100), memo("SYSTEMTEXT"), dateCol("PASSDATE")},  // 8 TbCorpManageSystemInfo
      picture(),                                                              // 9 tbWYPicture
      sendFile(),                                                             // 10 TBSENDFILE
  };
}

std::vector<Specs> apprColumns() {
  return {
      corpInfo(),                                                                       // 1 tbPGCorpInfo
      picture(),                                                                        // 2 tbPGPicture
      corpRecord("RECORDDATE"),                                                         // 3 tbPGBadRecord
      corpRecord("AWARDDATE"),                                                          // 4 tbPGGoodRecord
      {varchar("PROJECTNAME", 100), varchar("CLIENTNAME", 100), money("ASSESSAMOUNT"),  // 5 tbPGProjects
       dateCol("ASSESSDATE"), smallint("ISUP"), fixedChar("REPORTNO", 16)},
      {integer("PROJECTSEQ"), varchar("METHODNAME", 40), money("METHODRESULT")},  // 6 tbPGPrjAssMethods
      staff("EMPLOYEENAME"),                                                      // 7 tbPREmployeeBasicInfo
      personRecord("EMPLOYEESEQ"),                                                // 8 tbPRBadRecord
      personRecord("EMPLOYEESEQ"),                                                // 9 tbPRGoodRecord
      research(),                                                                 // 10 tbPRResearchAbility
      role("EMPLOYEESEQ"),                                                        // 11 tbPREmployeeRole
      {integer("PROJECTSEQ"), integer("EMPLOYEESEQ"), timestamp("SIGNTIME")},     // 12 tbPGAssessorsOfProject
      sendFile(),                                                                 // 13 TBSENDFILE
  };
}

std::vector<Specs> brokColumns() {
  return {
      corpInfo(),                                                                   // 1 TBCORPINFO
      corpRecord("RECORDDATE"),                                                     // 2 TBBADRECORD
      corpRecord("AWARDDATE"),                                                      // 3 TBGOODRECORD
      staff("EMPLOYEENAME"),                                                        // 4 TBEMPLOYEEBASICINFO
      personRecord("EMPLOYEESEQ"),                                                  // 5 TBBROKERBADRECORD
      personRecord("EMPLOYEESEQ"),                                                  // 6 TBBROKERGOODRECORD
      role("EMPLOYEESEQ"),                                                          // 7 TBEMPLOYEEROLE
      {integer("EMPLOYEESEQ"), varchar("COURSENAME", 100), smallint("STUDYHOURS"),  // 8 TBFURTHEREDUCATION
       dateCol("FINISHDATE"), money("FEE")},
      research(),                                   // 9 TBRESEARCHABILITY
      picture(),                                    // 10 TBPICTURE
      {integer("EMPLOYEESEQ"), binary("PICTURE")},  // 11 TBEMPLOYEEPICTURE
      sendFile(),                                   // 12 TBSENDFILE
  };
}

// Good records come second and bad records third here, the reverse of kinds 2 to 4. Swapping the
// two calls would keep the count right and pass the check in tableDefs, yet give each table the
// other's date column.
std::vector<Specs> demolColumns() {
  return {
      corpInfo(),                                                                             // 1 TBCORPBASICINFO
      corpRecord("AWARDDATE"),                                                                // 2 TBGOODRECORD
      corpRecord("RECORDDATE"),                                                               // 3 TBBADRECORD
      {varchar("PROJECTNAME", 100), varchar("PROJECTADDRESS", 200), measure("DEMOLISHAREA"),  // 4 TBPROJECTS
       integer("HOUSEHOLDS"), money("COMPENSATION"), dateCol("PERMITDATE")},
      staff("STAFFNAME"),                        // 5 TBMANAGEMENTSTAFF
      role("STAFFSEQ"),                          // 6 TBEMPLOYEEROLE
      mainStaff(),                               // 7 TBMAINMANAGEMENTSTAFF
      picture(),                                 // 8 TBCORPPICTURE
      {integer("STAFFSEQ"), binary("PICTURE")},  // 9 TBSTAFFPICTURE
      sendFile(),                                // 10 TBSENDFILE
  };
}

// The column lists of each kind, in the kinds' order. They are written apart from the catalogue,
// which names the tables, so that tableDefs can refuse a kind whose two disagree.
constexpr std::vector<Specs> (*kColumnsOfKind[])() = {devColumns, propColumns, apprColumns, brokColumns, demolColumns};
static_assert(std::size(kColumnsOfKind) == Kind::kCount, "every kind has its column lists");

std::vector<Specs> columnSpecs(Kind kind) { return kColumnsOfKind[static_cast<std::size_t>(kind.number() - 1)](); }

}  // namespace

// Searches from the front and returns the first match, or -1 when there is none. Case is ignored
// because createTableSql writes names without quotes, and SQL treats such names as equal whatever
// their case: DB_Version and DB_VERSION are one column.
int TableDef::columnIndex(std::string_view column) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (equalsIgnoringAsciiCase(columns[i].name, column)) return static_cast<int>(i);
  return -1;
}

// Builds the definitions of all catalogue tables of a kind, in entry order, as they stood at the
// given generation. The steps for a table depend on each other: first names, then the columns of
// that generation, then the key, which needs the finished column list.
std::vector<TableDef> tableDefs(Kind kind, int schemaGeneration) {
  const std::vector<Specs> specs = columnSpecs(kind);
  // Guards the access by position below: with too few lists it would read past the end. Just the
  // number is compared, so two lists in the wrong order pass unnoticed.
  if (static_cast<int>(specs.size()) != tableCount(kind))
    throw std::logic_error("column lists of kind " + std::to_string(kind.number()) + " do not match the catalogue");
  std::vector<TableDef> tables;
  // Entries count from 1 and the vector from 0, hence the entry - 1 in the lookup below.
  for (int entry = 1; entry <= tableCount(kind); ++entry) {
    TableDef t;
    t.entry = entry;
    t.name = std::string(tableName(kind, entry));
    t.keyField = std::string(keyField(kind, entry));
    // A table without a key field keeps an empty generator name, which schemaStatements takes as
    // the sign to create none.
    if (!t.keyField.empty()) t.generator = generatorName(t.name);
    // Keeps a column from its own generation onwards: generation 1 leaves REGION_CODE out of
    // TB_PROJECT, generation 2 and later include it in its listed place.
    for (const Spec& s : specs[static_cast<std::size_t>(entry - 1)])
      if (s.sinceGeneration <= schemaGeneration) t.columns.push_back(s.column);
    if (!t.keyField.empty()) {
      // Looked up before the insertion, so -1 still tells that the list did not name the key. In
      // that case an INTEGER column goes in front and index 0 is marked below; if the list names
      // the key, say as a BIGINT at index 0 or further back, its type and place stay and that
      // index is marked.
      const int at = t.columnIndex(t.keyField);
      if (at < 0) t.columns.insert(t.columns.begin(), ColumnDef{t.keyField, ColumnType::Integer});
      t.columns[static_cast<std::size_t>(at < 0 ? 0 : at)].isKey = true;
    }
    tables.push_back(std::move(t));
  }
  return tables;
}

// The system information table stands outside the catalogue, so tableDefs does not return it. It
// has neither key nor generator, and of all kinds Dev alone gets a version column.
TableDef systemInfoTableDef(Kind kind) {
  TableDef t;
  if (kind == Kind::Dev) {
    // Fixed width, so a stored code carries trailing blanks.
    t.name = "tb_sys_info";
    // These column names must agree with those that sysInfoProbe reports for the kind, because
    // systemInfoStatements takes its column names from the probe and the table name from here.
    t.columns = {{"FULL_CORPCODE", ColumnType::Char, 20},
                 {"DB_Version", ColumnType::VarChar, 20},
                 {"SYS_NAME", ColumnType::VarChar, 60}};
  } else {
    t.name = "TBSYSINFO";
    t.columns = {{"FULLCORPCODE", ColumnType::VarChar, 30}, {"SYSNAME", ColumnType::VarChar, 60}};
  }
  return t;
}

// Gives the type as it stands after the column name in CREATE TABLE. The length member serves as
// the precision for NUMERIC and as the length for CHAR and VARCHAR; the other types ignore it.
std::string columnTypeSql(const ColumnDef& c) {
  switch (c.type) {
    case ColumnType::SmallInt:
      return "SMALLINT";
    case ColumnType::Integer:
      return "INTEGER";
    case ColumnType::BigInt:
      return "BIGINT";
    case ColumnType::Numeric:
      return "NUMERIC(" + std::to_string(c.length) + "," + std::to_string(c.scale) + ")";
    case ColumnType::Double:
      return "DOUBLE PRECISION";
    case ColumnType::Date:
      return "DATE";
    case ColumnType::Time:
      return "TIME";
    case ColumnType::Timestamp:
      return "TIMESTAMP";
    case ColumnType::Char:
      return "CHAR(" + std::to_string(c.length) + ")";
    case ColumnType::VarChar:
      return "VARCHAR(" + std::to_string(c.length) + ")";
    // In Firebird blob subtype 1 is text and subtype 0 is untyped binary data.
    case ColumnType::TextBlob:
      return "BLOB SUB_TYPE 1";
    case ColumnType::BinaryBlob:
      return "BLOB SUB_TYPE 0";
  }
  // Reached only if the type holds a value outside the cases above. The switch has no default, so
  // a compiler can warn when a new enumerator lacks its case.
  throw std::logic_error("unknown column type");
}

// Returns one statement without a semicolon, a column to a line: an INTEGER key A and a DATE
// column B of table T give "CREATE TABLE T (", then "A INTEGER NOT NULL PRIMARY KEY," and "B
// DATE)".
std::string createTableSql(const TableDef& table) {
  std::string sql = "CREATE TABLE " + table.name + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const ColumnDef& c = table.columns[i];
    // The comma goes before each column but the first, so none is left hanging before the closing
    // bracket.
    sql += (i ? ",\n  " : "\n  ") + c.name + " " + columnTypeSql(c);
    if (c.isKey) sql += " NOT NULL PRIMARY KEY";
  }
  return sql + ")";
}

// The system information table comes first, then the catalogue tables in entry order, each
// followed directly by its generator.
std::vector<std::string> schemaStatements(Kind kind, int schemaGeneration) {
  std::vector<std::string> out{createTableSql(systemInfoTableDef(kind))};
  for (const TableDef& t : tableDefs(kind, schemaGeneration)) {
    out.push_back(createTableSql(t));
    // This just creates the generator, which starts at 0. No trigger ties it to the key column, so
    // inserted rows have to bring their own key values.
    if (!t.generator.empty()) out.push_back("CREATE GENERATOR " + t.generator);
  }
  return out;
}

// Returns a single INSERT for the one row of system information. Columns it does not name, such as
// the system name, stay NULL.
std::vector<std::string> systemInfoStatements(Kind kind, std::string_view corpCode,
                                              std::optional<std::string_view> dbVersion) {
  const SysInfoProbe probe = sysInfoProbe(kind);
  const TableDef t = systemInfoTableDef(kind);
  // An empty version column in the probe means that the kind stores no version; dbVersion is then
  // ignored, even if the caller passes one.
  if (probe.versionColumn.empty())
    return {"INSERT INTO " + t.name + " (" + std::string(probe.codeColumn) + ") VALUES (" + quoteSql(corpCode) + ")"};
  // A missing dbVersion is written as NULL, while an empty one becomes the empty string '', so a
  // test can produce either state.
  return {"INSERT INTO " + t.name + " (" + std::string(probe.codeColumn) + ", " + std::string(probe.versionColumn) +
          ") VALUES (" + quoteSql(corpCode) + ", " + (dbVersion ? quoteSql(*dbVersion) : std::string("NULL")) + ")"};
}

namespace {

// Writes two upper-case digits for each byte, high half first: the bytes 0x41 0x0A give x'410A',
// and no bytes at all give x''.
std::string hexLiteral(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex = "x'";
  // The loop variable is unsigned because a plain char may be signed: a byte of 0x80 or more would
  // then be negative, and its shifted value would index before the start of the digit table.
  for (unsigned char c : bytes) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return hex + "'";
}

}  // namespace

// Makes a string literal of the bytes as they are, with no conversion. Scanning byte by byte suits
// text in code page 936 as well: the second byte of a two-byte character is at least 0x40 and not
// 0x7F, so it cannot be mistaken for a quote or a control character.
std::string quoteSql(std::string_view bytes) {
  bool control = false;
  // Read as signed, bytes from 0x80 up would count as less than 0x20 and turn all Chinese text
  // into hex.
  for (unsigned char c : bytes) control = control || c < 0x20 || c == 0x7F;
  // isql reads a script by lines; a hex literal keeps any byte intact.
  if (control) return hexLiteral(bytes);
  std::string quoted = "'";
  for (char c : bytes) {
    // A quote inside a literal is doubled, so O'Brien becomes 'O''Brien'; a single one would end
    // the literal early.
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

namespace {

// Splits the ticks into whole seconds and a rest. At 10000 ticks to the second, 223285000 ticks
// are 22328 seconds and 5000 ticks, written 06:12:08.5000.
std::string timeText(Time t) {
  const int s = t.ticks / Time::kTicksPerSecond;
  char buf[32];
  // The fraction is a count of ticks, so it needs its leading zeros: 7 ticks must read .0007, as
  // .7 would mean 7000.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%04d", s / 3600, s / 60 % 60, s % 60,
                static_cast<int>(t.ticks % Time::kTicksPerSecond));
  return buf;
}

}  // namespace

// Writes a value as a literal that depends on the value's own type, not on the column it goes
// into; matching the two is up to whoever supplies the rows.
std::string sqlLiteral(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      return "NULL";
    case Value::Type::Bool:
      return v.asBool() ? "TRUE" : "FALSE";
    case Value::Type::Int:
      return std::to_string(v.asInt());
    case Value::Type::Double: {
      char buf[40];
      // The exponent makes Firebird read the number as DOUBLE PRECISION instead of an exact
      // numeric: 0.5 is written 5.00000000000000000e-01. With 18 significant digits, one more than
      // a double needs, the same value can be read back. The longest result has 25 characters and
      // fits the buffer.
      std::snprintf(buf, sizeof buf, "%.17e", v.asDouble());
      return buf;
    }
    case Value::Type::Decimal:
      // The decimal's own text is used as it stands, so its digits do not pass through a binary
      // double and get rounded.
      return v.asDecimal().text;
    case Value::Type::Date:
      return "DATE '" + v.asDate().isoText() + "'";
    case Value::Type::Time:
      return "TIME '" + timeText(v.asTime()) + "'";
    case Value::Type::DateTime:
      return "TIMESTAMP '" + v.asDateTime().date.isoText() + " " + timeText(v.asDateTime().time) + "'";
    case Value::Type::Text:
      // Text becomes a quoted literal or, if it holds a control character, a hex one; bytes below
      // take the hex form whatever they contain.
      return quoteSql(v.asBytes());
    case Value::Type::Bytes:
      return hexLiteral(v.asBytes());
  }
  throw std::logic_error("unknown value type");
}

// Gives one INSERT for each row, without semicolons, and an empty result for no rows. Values are
// matched to columns by position, so a row for a table from tableDefs must include the key at the
// place where that function put it.
std::vector<std::string> insertStatements(const TableDef& table, const std::vector<std::vector<Value>>& rows) {
  std::string head = "INSERT INTO " + table.name + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) head += (i ? ", " : "") + table.columns[i].name;
  head += ") VALUES (";
  std::vector<std::string> out;
  for (const auto& row : rows) {
    // Checked before the row's statement is built. One bad row makes the whole call throw, so the
    // caller gets no statements for the rows before it either.
    if (row.size() != table.columns.size())
      throw std::invalid_argument("row of " + std::to_string(row.size()) + " values for table " + table.name);
    std::string sql = head;
    for (std::size_t i = 0; i < row.size(); ++i) sql += (i ? ", " : "") + sqlLiteral(row[i]);
    out.push_back(sql + ")");
  }
  return out;
}

// The statements run in the given order, so tables have to come before the rows that go into them.
// The dialect is set ahead of CREATE DATABASE because the new database takes it over; in dialect 3
// DATE holds a date alone and TIME is a type of its own, which the column types and literals above
// rely on. Character set NONE stores text bytes unconverted.
std::string createDatabaseScript(const std::string& path, const std::vector<std::string>& statements) {
  std::string script = "SET SQL DIALECT 3;\nCREATE DATABASE " + quoteSql(path) +
                       " USER 'SYSDBA' PASSWORD 'x' DEFAULT CHARACTER SET NONE;\n";
  for (const std::string& s : statements) script += s + ";\n";
  // The closing COMMIT makes the inserted rows permanent.
  return script + "COMMIT;\n";
}

}  // namespace halvoris::testkit
