// The connection check on real embedded databases: identity by the kind's letter, the schema
// generation, the enterprise code as stored, and the transaction it leaves open.
#include "data/connection_check.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/text.h"
#include "data/client/database.h"
#include "data/client/transaction.h"
#include "testkit/connection_check_parts.h"
#include "testkit/firebird_fixture.h"
#include "testkit/recording_dialogs.h"
#include "testkit/report_builder.h"
#include "testkit/schema.h"

namespace halvoris {
namespace {

using testkit::Box;

// makeDatabase and connect work on the fixture's own database and serve the last test. The tests
// that loop over cases build a separate database for each case, since each needs a fresh schema.
class ConnectionCheckTest : public ::testing::Test, protected testkit::ConnectionCheckOnDatabase {
 protected:
  // A database of `dbKind` with the system-information row (or none).
  void makeDatabase(Kind dbKind, std::optional<std::string> code, std::optional<std::string> version = "2") {
    std::string script;
    for (const std::string& s : testkit::schemaStatements(dbKind)) script += s + ";\n";
    // Without a code the table stays empty. A code without a version still gives a row, with no
    // version in it.
    if (code)
      for (const std::string& s : testkit::systemInfoStatements(dbKind, *code, version)) script += s + ";\n";
    db.run(script);
  }
  bool connect(Kind kind, int mode) {
    edit.setText(db.path());
    return check.ConnectDatabase(kind, mode).checked;
  }
};

TEST_F(ConnectionCheckTest, AcceptsACodeWithTheKindsLetterAnywhere) {
  struct Case {
    Kind kind;
    const char* code;
  };
  // The letter may stand in any place and in either case: K for Dev, W for Prop, P for Appr, B for
  // Brok, C for Demol.
  const Case cases[] = {{Kind::Dev, "k0001"}, {Kind::Dev, "0000-K-12"}, {Kind::Prop, "440300w"},
                        {Kind::Appr, "P"},    {Kind::Brok, "xxBxx"},    {Kind::Demol, "c1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    testkit::TempDatabase one;
    std::string script;
    for (const std::string& s : testkit::schemaStatements(c.kind)) script += s + ";\n";
    for (const std::string& s : testkit::systemInfoStatements(c.kind, c.code, std::string("2"))) script += s + ";\n";
    one.run(script);
    // The recorded boxes pile up over the cases, so they are cleared to let the count below mean
    // this connection alone.
    dialogs.boxes.clear();
    edit.setText(one.path());
    EXPECT_TRUE(check.ConnectDatabase(c.kind, kModeTest));
    EXPECT_TRUE(check.DbChecked);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0], (Box{"成功连接到数据库。", "信息", MessageIcon::Warning}));
    // Trimmed because a CHAR column pads the code with blanks. The letters keep the case they were
    // stored in.
    EXPECT_EQ(trimBlanks(check.DbCorpCode), c.code);
    // Has to come before `one` goes out of scope, so that no connection is left on a temporary
    // database that is being removed.
    dm.CloseDatabase();
  }
}

TEST_F(ConnectionCheckTest, IdentityFailuresNameTheSelectedKind) {
  struct Case {
    const char* what;
    Kind dbKind;
    Kind chosen;
    std::optional<std::string> code;
    // Runs after the schema and the row, so it can drop the system table and put one with other
    // columns in its place.
    const char* extraSql;
    std::vector<std::string> detail;  // words the detail holds
  };
  // Kinds 1 and 2 keep their code in different tables, so checking one as the other ends at an
  // unknown table, SQLCODE -204. Kinds 4 and 5 get as far as the code and fail on the letter:
  // B0001 has no C. The closing quote is left out of the expected words where blanks may follow
  // the code; just the empty table has nothing between the quotes.
  const Case cases[] = {
      {"no letter", Kind::Dev, Kind::Dev, "W0001", nullptr, {"企业代码“W0001", "字母 K"}},
      {"blanks only", Kind::Dev, Kind::Dev, "   ", nullptr, {"企业代码“", "字母 K"}},
      {"empty system table", Kind::Dev, Kind::Dev, std::nullopt, nullptr, {"企业代码“”", "字母 K"}},
      {"missing code column",
       Kind::Prop,
       Kind::Prop,
       std::nullopt,
       "drop table TBSYSINFO;\ncreate table TBSYSINFO (OTHER varchar(20));\ninsert into TBSYSINFO values ('W1');",
       {"FULLCORPCODE", "其他版本"}},
      {"kind 1 without DB_Version",
       Kind::Dev,
       Kind::Dev,
       std::nullopt,
       "drop table tb_sys_info;\ncreate table tb_sys_info (FULL_CORPCODE char(20));\n"
       "insert into tb_sys_info values ('K0001');",
       {"tb_sys_info 的 DB_Version 列"}},
      {"kind-1 database checked as kind 2",
       Kind::Dev,
       Kind::Prop,
       "K0001",
       nullptr,
       {"TBSYSINFO", "其他版本", "SQLCODE -204"}},
      {"kind-2 database checked as kind 1", Kind::Prop, Kind::Dev, "W0001", nullptr, {"tb_sys_info", "SQLCODE -204"}},
      {"kind-4 database checked as kind 5", Kind::Brok, Kind::Demol, "B0001", nullptr, {"企业代码“B0001", "字母 C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDatabase one;
    std::string script;
    for (const std::string& s : testkit::schemaStatements(c.dbKind)) script += s + ";\n";
    if (c.code)
      for (const std::string& s : testkit::systemInfoStatements(c.dbKind, *c.code, std::string("2")))
        script += s + ";\n";
    if (c.extraSql) script += c.extraSql;
    one.run(script);
    // An identity failure reads the same in both modes. The second pass starts while the
    // connection of the first is still open.
    for (int mode : {kModeTest, kModeImport}) {
      dialogs.boxes.clear();
      edit.setText(one.path());
      EXPECT_FALSE(check.ConnectDatabase(c.chosen, mode));
      EXPECT_FALSE(check.DbChecked);
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      // The caption comes from the kind that was chosen, not from the kind the database was built
      // for.
      EXPECT_EQ(dialogs.boxes[0].withoutDetail(),
                (Box{"选择的数据库不是Halvoris(" + std::string(kindCaption(c.chosen)) + "版)的数据库。", "信息",
                     MessageIcon::Warning}));
      std::vector<std::string> words = c.detail;
      // The path is known only once the temporary database exists, so it is added to a copy of the
      // case's words.
      words.push_back("数据库路径: " + one.path());
      EXPECT_EQ(dialogs.boxes[0].missingFromDetail(words), "") << dialogs.boxes[0].detailText();
      EXPECT_TRUE(dm.connected());  // the attach succeeded; it stays open
    }
    dm.CloseDatabase();
  }
}

TEST_F(ConnectionCheckTest, ConnectionFailuresGiveTheModesMessageAndTheEnginesReason) {
  struct Case {
    std::string path;
    std::vector<std::string> detail;  // words the detail holds
  };
  const std::string missing = db.folder() + "/no-such.fdb";
  const std::string shortFile = db.folder() + "/plain.txt";
  testkit::writeBytes(shortFile, "not a database");
  const std::string notADatabase = db.folder() + "/noise.fdb";
  // Long enough for the engine to read it and reject it as a database, code 335544323. The 14-byte
  // file ends in 335544344 instead, the same code as the missing file, so there the words of the
  // detail make the difference.
  testkit::writeBytes(notADatabase, std::string(65536, 'x'));
  const Case cases[] = {
      {missing, {"数据库路径: " + missing, "数据库文件不存在", "No such file", "SQLCODE -902, 错误码 335544344"}},
      {shortFile, {"数据库路径: " + shortFile, "不是数据库文件", "错误码 335544344"}},
      {notADatabase, {"数据库路径: " + notADatabase, "不是数据库文件", "not a valid database", "错误码 335544323"}},
      {"", {"没有给出数据库路径"}},
      {"  \"\" ", {"没有给出数据库路径"}},
      // Nothing listens on port 1: the network road fails before any login.
      {"127.0.0.1/1:" + missing, {"数据库路径: 127.0.0.1/1:", "无法连接到数据库服务器", "错误码 335544721"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The mode changes the message alone; the same detail is expected in both.
    for (int mode : {kModeTest, kModeImport}) {
      dialogs.boxes.clear();
      edit.setText(c.path);
      EXPECT_FALSE(check.ConnectDatabase(Kind::Dev, mode));
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].text, mode == kModeTest ? "无法连接到数据库。" : "无法连接到数据库，不能导入数据。");
      EXPECT_EQ(dialogs.boxes[0].caption, "信息");
      EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Warning);
      EXPECT_EQ(dialogs.boxes[0].missingFromDetail(c.detail), "") << dialogs.boxes[0].detailText();
      // Unlike an identity failure, a failed attach leaves no connection open.
      EXPECT_FALSE(dm.connected());
    }
  }
}

TEST_F(ConnectionCheckTest, SchemaGenerationAndTheCodeAsStored) {
  struct Case {
    Kind kind;
    std::optional<std::string> version;
    int generation;
  };
  // For Dev, any of the stored texts that is not empty gives generation 2, even two blanks, so the
  // version is not trimmed before the test. Empty text and NULL give 1. The Appr database gets 1
  // in spite of its version 9.
  const Case cases[] = {
      {Kind::Dev, std::string("2"), 2}, {Kind::Dev, std::string("  "), 2}, {Kind::Dev, std::string(""), 1},
      {Kind::Dev, std::nullopt, 1},     {Kind::Appr, std::string("9"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version.value_or("NULL"));
    testkit::TempDatabase one;
    std::string script;
    for (const std::string& s : testkit::schemaStatements(c.kind)) script += s + ";\n";
    const std::string code = std::string(KindLetters(c.kind)) + "0001";
    for (const std::string& s : testkit::systemInfoStatements(c.kind, code, c.version)) script += s + ";\n";
    one.run(script);
    // Set to a number that no case expects, so the comparison below cannot pass on a value left by
    // the case before.
    DbSchemaVersion = 0;
    edit.setText(one.path());
    dialogs.boxes.clear();
    const DbCheck found = check.ConnectDatabase(c.kind, kModeImport);
    ASSERT_TRUE(found.checked);
    EXPECT_TRUE(dialogs.boxes.empty());  // mode 2 is silent on success
    EXPECT_EQ(found.schemaGeneration, c.generation);
    EXPECT_EQ(DbSchemaVersion, c.generation);
    EXPECT_EQ(found.corpCode, check.DbCorpCode);
    if (c.kind == Kind::Dev) {
      // The five characters of K0001 are followed by fifteen blanks.
      EXPECT_EQ(check.DbCorpCode, code + std::string(20 - code.size(), ' '));  // CHAR(20) keeps its blanks
    }
    dm.CloseDatabase();
  }
}

TEST_F(ConnectionCheckTest, TheProbeStartsTheTransactionThatTheImportUses) {
  makeDatabase(Kind::Dev, "K0001");
  ASSERT_TRUE(connect(Kind::Dev, kModeImport));
  // Nothing in this test starts a transaction; the check's own reading did, and it is left open on
  // purpose for the statements that follow.
  EXPECT_TRUE(dm.IBTransaction.active());
  db::Statement& s = *form.IBQDB;
  auto count = [&] {
    db::Statement c(dm.IBDatabase);
    c.prepare("select count(*) from TB_BAD_RECORD");
    c.execute();
    return c.value(0).asInt();
  };
  // Prepared once and executed three times: the retaining forms of rollback and commit end the
  // work but keep the transaction going, so the statement needs no new prepare.
  s.prepare("insert into TB_BAD_RECORD (BADRECORDNUM) values (:N)");
  s.setParam(0, Value(1));
  s.execute();
  // Undoes row 1, which is why the count is zero and the final list starts at 2.
  dm.IBTransaction.rollbackRetaining();
  EXPECT_TRUE(dm.IBTransaction.active());
  EXPECT_EQ(count(), 0);
  s.setParam(0, Value(2));
  s.execute();
  // Makes row 2 permanent. Row 3 is inserted afterwards and is still uncommitted when the next
  // check begins.
  dm.IBTransaction.commitRetaining();
  EXPECT_TRUE(dm.IBTransaction.active());
  s.setParam(0, Value(3));
  s.execute();
  // The next check closes the connection, which commits what the transaction still holds.
  ASSERT_TRUE(connect(Kind::Dev, kModeImport));
  // Read through the fixture's database and not through `dm`. Row 3 is in the list because closing
  // committed it; had closing rolled back, only row 2 would remain.
  EXPECT_EQ(db.query("select BADRECORDNUM from TB_BAD_RECORD order by 1"),
            (std::vector<std::vector<std::string>>{{"2"}, {"3"}}));
}

}  // namespace
}  // namespace halvoris
