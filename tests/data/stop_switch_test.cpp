// The stop switch over a real embedded database: a request cancels the engine's work while the
// run goes, and nothing once the run undoes a failure.

#include "data/stop_switch.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "data/client/database.h"
#include "data/client/database_error.h"
#include "data/client/login.h"
#include "data/client/statement.h"
#include "testkit/firebird_fixture.h"

namespace halvoris {
namespace {

class StopSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tdb.run("create table FLAG (X integer);");
    database.open(tdb.path(), db::dbLoginFromEnvironment());
  }

  // Runs a statement that works until another connection sets FLAG (a minute at most) while the
  // switch is asked to stop; gives the switch's answer and whether the statement was cancelled.
  std::pair<StopSwitch::Answer, bool> requestWhileTheEngineWorks() {
    bool cancelled = false;
    std::thread work([&] {
      try {
        db::Statement q(database);
        q.prepare(
            "execute block as declare t timestamp; begin t = cast('now' as timestamp); "
            "while (not exists(select * from FLAG) and "
            "datediff(second from t to cast('now' as timestamp)) < 60) do begin end end");
        q.execute();
      } catch (const db::DatabaseError&) {
        cancelled = true;
      }
    });
    // The moment: the engine says the statement runs.
    while (tdb.query("select count(*) from mon$statements where mon$state = 1 and "
                     "mon$sql_text starting with 'execute block'")
               .at(0)
               .at(0) == "0")
      std::this_thread::yield();
    const StopSwitch::Answer answer = stop.request(StopCause::Interrupt);
    tdb.execute("insert into FLAG values (1)");
    work.join();
    return {answer, cancelled};
  }

  testkit::TempDatabase tdb;
  db::Database database;
  StopSwitch stop;
};

TEST_F(StopSwitchTest, ARequestDuringTheRunCancelsTheEnginesWork) {
  if (!database.library().fb_cancel_operation) GTEST_SKIP() << "the client library cannot cancel";
  stop.beginRun(database);
  EXPECT_EQ(requestWhileTheEngineWorks(), std::make_pair(StopSwitch::Answer::Stopping, true));
  EXPECT_THROW(stop.check(), StopRequested);
  stop.endRun();
}

TEST_F(StopSwitchTest, ARequestDuringTheUndoCancelsNothing) {
  stop.beginRun(database);
  stop.enterUndo();
  // The engine's work (a rollback, in a run) goes on to its end.
  EXPECT_EQ(requestWhileTheEngineWorks(), std::make_pair(StopSwitch::Answer::AlreadyStopping, false));
  EXPECT_TRUE(stop.asked());
  stop.endRun();
  stop.beginRun(database);
  EXPECT_FALSE(stop.requested());  // the next run starts afresh
  stop.endRun();
}

}  // namespace
}  // namespace halvoris
