// The one transaction: retaining commit and rollback, the commit when the connection closes, and
// the parameters it is started with.

#include "data/client/transaction.h"

#include <gtest/gtest.h>

#include "data/client/database.h"
#include "data/client/database_error.h"
#include "data/client/statement.h"
#include "testkit/firebird_fixture.h"
#include "testkit/old_server.h"
#include "testkit/platform.h"

namespace halvoris::db {
namespace {

// The table starts with one committed row. committedRows reads through tdb rather than db, so it
// does not count work that db has yet to commit, and a test can look at both sides of a commit.
class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tdb.run("create table T (ID integer not null primary key, NAME varchar(10)); insert into T values (1, 'one');");
    db.open(tdb.path(), "SYSDBA", "x");
  }
  // What another connection sees, committed rows only.
  std::size_t committedRows() const { return tdb.query("select ID from T").size(); }

  testkit::TempDatabase tdb;
  Database db;
};

TEST_F(TransactionTest, RollbackRetainingUndoesAndKeepsTheTransaction) {
  Statement ins(db);
  ins.prepare("insert into T (ID) values (:ID)");
  ins.setParam("ID", Value(2));
  ins.execute();
  Statement del(db);
  del.prepare("delete from T where ID = 1");
  del.execute();
  db.transaction().rollbackRetaining();
  EXPECT_TRUE(db.transaction().active());
  EXPECT_TRUE(ins.prepared());

  Statement q(db);
  q.prepare("select count(*) from T where ID = 1");
  q.execute();
  EXPECT_EQ(q.value(0), Value(1));  // the delete is undone
  q.prepare("select count(*) from T where ID = 2");
  q.execute();
  EXPECT_EQ(q.value(0), Value(0));  // so is the insert

  ins.setParam("ID", Value(3));
  ins.execute();  // the prepared insert still runs
  db.transaction().commitRetaining();
  // Rows 1 and 3: the rolled-back insert of 2 left no trace, and the statement prepared before the
  // rollback added 3.
  EXPECT_EQ(committedRows(), 2u);
}

TEST_F(TransactionTest, CommitRetainingKeepsWorkAndTheTransaction) {
  Statement ins(db);
  ins.prepare("insert into T (ID) values (:ID)");
  ins.setParam("ID", Value(2));
  ins.execute();
  EXPECT_EQ(committedRows(), 1u);  // read committed: not yet visible elsewhere
  db.transaction().commitRetaining();
  EXPECT_EQ(committedRows(), 2u);
  EXPECT_TRUE(db.transaction().active());
  ins.setParam("ID", Value(3));
  ins.execute();
  // Undoes only the work since the last commit: row 3 goes and row 2 stays, which leaves the count
  // at 2.
  db.transaction().rollbackRetaining();
  EXPECT_EQ(committedRows(), 2u);
  EXPECT_TRUE(db.transaction().active());
}

TEST_F(TransactionTest, CursorSurvivesRetainingCommit) {
  tdb.run("insert into T values (2, 'two'); insert into T values (3, 'three');");
  Statement q(db);
  q.prepare("select ID from T order by ID");
  q.execute();
  EXPECT_EQ(q.value(0), Value(1));
  // The cursor stands on row 1, and the fetch after the commit must go on to 2 rather than fail or
  // start over. A retaining commit keeps open cursors, which a plain commit closes.
  db.transaction().commitRetaining();
  ASSERT_TRUE(q.fetch());
  EXPECT_EQ(q.value(0), Value(2));
}

TEST_F(TransactionTest, CloseCommitsAndFreesStatements) {
  Statement ins(db);
  ins.prepare("insert into T (ID) values (:ID)");
  ins.setParam("ID", Value(2));
  ins.execute();
  Statement q(db);
  q.prepare("select ID from T");
  q.execute();
  db.close();
  EXPECT_FALSE(db.connected());
  EXPECT_FALSE(db.transaction().active());
  EXPECT_FALSE(q.prepared());
  EXPECT_FALSE(q.hasRow());
  EXPECT_EQ(committedRows(), 2u);

  // A statement keeps its text and prepares again on the next connection.
  db.open(tdb.path(), "SYSDBA", "x");
  q.execute();
  EXPECT_TRUE(q.hasRow());
  db.close();
  db.close();  // closing twice is harmless
}

// ins is destroyed before other, being declared after it, so the database goes last and its
// destructor commits row 5 without a call to close.
TEST_F(TransactionTest, DestructorCommits) {
  {
    Database other;
    other.open(tdb.path(), "SYSDBA", "x");
    Statement ins(other);
    ins.prepare("insert into T (ID) values (5)");
    ins.execute();
  }
  EXPECT_EQ(committedRows(), 2u);
}

TEST_F(TransactionTest, FailingCommitOnCloseRollsBackSilently) {
  // The commit fails while BLOCKER holds a row: a commit trigger raises.
  tdb.execute("create table BLOCKER (X integer)");
  tdb.execute("create exception E_NO_COMMIT 'no commit'");
  tdb.execute(
      "create trigger T_NO_COMMIT on transaction commit as begin "
      "if (exists(select * from BLOCKER)) then exception E_NO_COMMIT; end");
  db.open(tdb.path(), "SYSDBA", "x");  // reopen: see the new metadata
  Statement ins(db);
  ins.prepare("insert into T (ID) values (2)");
  ins.execute();
  ins.prepare("insert into BLOCKER values (1)");
  ins.execute();
  // The commit that close tries below meets the same exception. It has to roll back and not throw,
  // which the last two checks show: row 2 and the blocker row are both gone.
  EXPECT_THROW(db.transaction().commitRetaining(), DatabaseError);  // the trigger works
  EXPECT_NO_THROW(db.close());
  EXPECT_FALSE(db.connected());
  EXPECT_EQ(committedRows(), 1u);
  EXPECT_TRUE(tdb.query("select X from BLOCKER").empty());
}

// Through the old-server stand-in (HALVORIS_FBCLIENT), which refuses rollbacks while
// HALVORIS_REFUSE_ROLLBACK is set: work meant to go must not be committed by the close after it.
TEST_F(TransactionTest, RefusedRollbackIsNeverCommittedAtClose) {
  if (testkit::oldServerProfile().empty()) GTEST_SKIP() << "needs the old-server stand-in client library";
  Statement ins(db);
  ins.prepare("insert into T (ID) values (2)");
  ins.execute();
  ins.prepare("delete from T where ID = 1");
  ins.execute();
  // The variable belongs to the whole process, so it must be cleared before later tests roll back.
  // The checks up to that point are EXPECT forms, which go on after a failure, so the clearing
  // line is reached either way.
  testkit::setEnv("HALVORIS_REFUSE_ROLLBACK", "1");
  EXPECT_THROW(db.transaction().rollbackRetaining(), DatabaseError);
  EXPECT_THROW(db.transaction().rollback(), DatabaseError);
  EXPECT_NO_THROW(db.close());
  testkit::unsetEnv("HALVORIS_REFUSE_ROLLBACK");
  EXPECT_FALSE(db.connected());
  // Row 1 alone means that neither the insert nor the delete took hold; a commit at close would
  // have left row 2 alone.
  EXPECT_EQ(tdb.query("select ID from T"), (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(TransactionTest, HardCommitEndsTheTransactionAndItsCursors) {
  Statement q(db);
  q.prepare("select ID from T");
  q.execute();
  EXPECT_TRUE(q.isOpen());
  db.transaction().commit();
  EXPECT_FALSE(db.transaction().active());
  EXPECT_FALSE(q.isOpen());
  // With no transaction active a retaining commit throws and does not start one; the execute below
  // does.
  EXPECT_THROW(db.transaction().commitRetaining(), DatabaseError);
  q.execute();  // starts the transaction again
  EXPECT_TRUE(db.transaction().active());
  EXPECT_TRUE(q.hasRow());
}

// Both connections are driven from this one thread, so an update that waited for the first to
// finish would hang the test for good. The error has to come at once, as an update conflict under
// SQLSTATE 40001.
TEST_F(TransactionTest, NoWaitConflictFailsAtOnce) {
  Statement upd(db);
  upd.prepare("update T set NAME = 'mine' where ID = 1");
  upd.execute();

  Database other;
  other.open(tdb.path(), "SYSDBA", "x");
  Statement clash(other);
  clash.prepare("update T set NAME = 'theirs' where ID = 1");
  try {
    clash.execute();
    FAIL() << "the second update did not conflict";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.sqlCode(), -913) << e.what();
    EXPECT_EQ(e.sqlState(), "40001") << e.what();
  }
}

// q lives on after its Database is deleted, so prepared and execute must answer without reaching
// into it, and q's own destructor runs after it too.
TEST_F(TransactionTest, StatementOutlivingItsDatabaseFailsCleanly) {
  auto other = std::make_unique<Database>();
  other->open(tdb.path(), "SYSDBA", "x");
  Statement q(*other);
  q.prepare("select ID from T");
  other.reset();
  EXPECT_FALSE(q.prepared());
  EXPECT_THROW(q.execute(), DatabaseError);
}

// Neither call reopens the closed connection; both throw.
TEST_F(TransactionTest, NothingRunsWithoutAConnection) {
  db.close();
  Statement q(db);
  EXPECT_THROW(q.prepare("select ID from T"), DatabaseError);
  EXPECT_THROW(db.transaction().start(), DatabaseError);
}

}  // namespace
}  // namespace halvoris::db
