// Through the Firebird server on 127.0.0.1: the login is checked there, unlike embedded.

#include <gtest/gtest.h>
#include <ibase.h>
#include <iberror.h>

#include <filesystem>
#include <string>

#include "common/native_path.h"
#include "data/client/client_library.h"
#include "data/client/database.h"
#include "data/client/database_error.h"
#include "data/client/login.h"
#include "data/client/statement.h"
#include "data/client/status.h"
#include "data/client/transaction.h"
#include "server_database.h"
#include "testkit/firebird_fixture.h"
#include "testkit/old_server.h"
#include "testkit/platform.h"

namespace halvoris::db {
namespace {

namespace fs = std::filesystem;

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::serverListening()) GTEST_SKIP() << "no Firebird server at " << testkit::serverPrefix();
    // The server runs as user firebird: the folder must be open to it.
    folder = nativeFromPath(testkit::makeTempFolder("halvoris-srv-"));
    fs::permissions(folder, fs::perms::all);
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
  db.open(testkit::serverPrefix() + path, login);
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

  db.open(testkit::serverPrefix() + path, login);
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
    db.open(testkit::serverPrefix() + path, login.user, login.password + "-wrong");
    FAIL() << "a wrong password connected";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.sqlCode(), -902) << e.what();
    EXPECT_EQ(e.engineCode(), 335544472) << e.what();
    EXPECT_EQ(e.sqlState(), "28000") << e.what();
  }
  EXPECT_FALSE(db.connected());
}

// The client's own methods come first: a Firebird 3 server authenticates the attach with them, and
// a wrong password is refused without a second attach. Legacy_Auth is offered only to a server
// that refused them (the old-server client's Firebird 1.5), and then the modern methods still
// follow it, so that the Firebird 3 server behind that client still uses one of them.
TEST_F(ServerTest, LegacyAuthIsOfferedOnlyAfterTheModernMethodsWereRefused) {
  const bool refusesModern = testkit::oldServerTakesOnlyLegacyAuth();
  Database db;
  db.open(testkit::serverPrefix() + path, login);
  EXPECT_EQ(db.usedLegacyAuth(), refusesModern);
  Statement q(db);
  q.prepare("select mon$auth_method from mon$attachments where mon$attachment_id = current_connection");
  q.executeSingleton();
  EXPECT_EQ(q.text(0).substr(0, 3), "Srp") << q.text(0);
  db.close();

  Database wrong;
  EXPECT_THROW(wrong.open(testkit::serverPrefix() + path, login.user, login.password + "-wrong"), DatabaseError);
  EXPECT_EQ(wrong.usedLegacyAuth(), refusesModern);
  EXPECT_EQ(kLegacyAuthConfig.find("Legacy_Auth"), kLegacyAuthConfig.find('=') + 2);
  EXPECT_NE(kLegacyAuthConfig.find("Srp"), std::string_view::npos);
}

// Whether the server lets a client ask for an unencrypted wire: attached with the raw client API
// and that request alone, so that the test does not lean on the code it checks.
bool serverAllowsPlainWire(const std::string& path, const DbLogin& login) {
  auto lib = ClientLibrary::shared();
  const std::string config = "WireCrypt = Disabled";
  std::string dpb{static_cast<char>(isc_dpb_version1)};
  dpb += {static_cast<char>(isc_dpb_user_name), static_cast<char>(login.user.size())};
  dpb += login.user;
  dpb += {static_cast<char>(isc_dpb_password), static_cast<char>(login.password.size())};
  dpb += login.password;
  dpb += {static_cast<char>(isc_dpb_config), static_cast<char>(config.size())};
  dpb += config;
  ISC_STATUS_ARRAY st;
  isc_db_handle h = 0;
  const std::string target = testkit::serverPrefix() + path;
  if (lib->isc_attach_database(st, static_cast<short>(target.size()), target.data(), &h, static_cast<short>(dpb.size()),
                               dpb.data()) == 0) {
    lib->isc_detach_database(st, &h);
    return true;
  }
  EXPECT_EQ(st[1], isc_wirecrypt_incompatible) << "the plain attach failed for another reason";
  return false;
}

// To a server on this machine the wire goes unencrypted where the server allows that; a server
// that requires encryption (its default) is still reached, encrypted.
TEST_F(ServerTest, LoopbackWireIsPlainWhereTheServerAllowsIt) {
  const bool allowed = serverAllowsPlainWire(path, login);
  const std::string prefix = testkit::serverPrefix();  // "localhost:" or "localhost/PORT:"
  const std::string port = prefix.find('/') == std::string::npos ? ":" : prefix.substr(prefix.find('/'));
  for (const std::string host : {"localhost", "127.0.0.1", "LOCALHOST"}) {
    SCOPED_TRACE(host);
    Database db;
    db.open(host + port + path, login);
    Statement q(db);
    q.prepare("select rdb$get_context('SYSTEM', 'WIRE_ENCRYPTED') from rdb$database");
    q.executeSingleton();
    EXPECT_EQ(q.value(0), Value::text(allowed ? "FALSE" : "TRUE"));
  }
}

TEST(LoopbackServerPath, OnlyAServerOnThisMachineIsLoopback) {
  const struct {
    const char* path;
    bool loopback;
  } cases[] = {
      {"localhost:/data/a.fdb", true},
      {"LocalHost:/data/a.fdb", true},
      {"localhost/3051:/data/a.fdb", true},
      {"127.0.0.1:C:\\data\\a.fdb", true},
      {"/data/a.fdb", false},
      {"C:\\data\\a.fdb", false},
      {"db-host:/data/a.fdb", false},
      {"192.168.1.20:/data/a.fdb", false},
      {"localhost.example.com:/data/a.fdb", false},
      {"127.0.0.10:/data/a.fdb", false},
      {"inet://localhost/data/a.fdb", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(reachesLoopbackServer(c.path), c.loopback) << c.path;
}

}  // namespace
}  // namespace halvoris::db
