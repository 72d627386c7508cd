// Through the Firebird server on 127.0.0.1: the login is checked there, unlike embedded.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "data/client/client_library.h"
#include "data/client/statement.h"
#include "data/client/status.h"
#include "server_database.h"

namespace halvoris::db {
namespace {

namespace fs = std::filesystem;

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/sbin/firebird")) GTEST_SKIP() << "no Firebird server installed";
    // The server runs as user firebird: the folder must be open to it.
    std::string pattern = (fs::temp_directory_path() / "halvoris-srv-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    path = folder + "/srv.fdb";

    createServerDatabase(path, login);
  }
  void TearDown() override {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }

  DbLogin login = dbLoginFromEnvironment();
  std::string folder;
  std::string path;
};

TEST_F(ServerTest, RightPasswordConnectsAndBytesTravelUnchanged) {
  Database db;
  db.open("localhost:" + path, login);
  ASSERT_TRUE(db.connected());
  EXPECT_EQ(db.dialect(), 3);
  Statement ddl(db);
  ddl.prepare("create table T (ID integer, NAME varchar(20), DATA blob sub_type 0)");
  ddl.execute();
  db.transaction().commitRetaining();

  const std::string gbk = "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4";
  const std::string big(40000, '\x9c');  // past the text limit: the BLOB calls over the wire
  Statement ins(db);
  ins.prepare("insert into T values (:ID, :NAME, :DATA)");
  ins.setParam("ID", Value(1));
  ins.setParam("NAME", Value::text(gbk));
  ins.setParam("DATA", Value::bytes(big));
  ins.execute();
  ins.setParam("ID", Value(2));
  ins.setParam("DATA", Value::bytes(gbk));
  ins.execute();
  db.close();

  db.open("localhost:" + path, login);
  Statement q(db);
  q.prepare("select NAME, DATA from T order by ID");
  q.execute();
  ASSERT_TRUE(q.hasRow());
  EXPECT_EQ(q.value("NAME"), Value::text(gbk));
  EXPECT_EQ(q.value("DATA"), Value::bytes(big));
  ASSERT_TRUE(q.fetch());
  EXPECT_EQ(q.value("DATA"), Value::bytes(gbk));
}

TEST_F(ServerTest, WrongPasswordIsRefused) {
  Database db;
  try {
    db.open("localhost:" + path, login.user, login.password + "-wrong");
    FAIL() << "a wrong password connected";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.sqlCode(), -902) << e.what();
    EXPECT_EQ(e.engineCode(), 335544472) << e.what();
    EXPECT_EQ(e.sqlState(), "28000") << e.what();
  }
  EXPECT_FALSE(db.connected());
}

}  // namespace
}  // namespace halvoris::db
