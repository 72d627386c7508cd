// What a server is, from its version answers, and which statement forms that lets the copy use.
#include "data/client/server_info.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <optional>
#include <string>

#include "common/value.h"
#include "data/client/database.h"
#include "data/client/login.h"
#include "data/client/statement.h"
#include "testkit/firebird_fixture.h"
#include "testkit/old_server.h"

namespace halvoris::db {
namespace {

using Family = ServerInfo::Family;

struct VersionCase {
  const char* what;
  std::optional<std::string> isc, firebird;
  Family family;
  int major, minor;
  bool block, maxvalue, from25;  // from25: BLOB parameters as text, a returning block run again
};

TEST(ServerInfo, VersionAnswersPickTheRoad) {
  const std::optional<std::string> none;
  const VersionCase cases[] = {
      {"InterBase 6, which knows no Firebird item", "WI-V6.0.1.6", none, Family::InterBase, 6, 0, false, false, false},
      {"InterBase 6 on Linux", "LI-V6.0.2.0", none, Family::InterBase, 6, 0, false, false, false},
      {"Firebird 1.5", "LI-V6.3.6.5026 Firebird 1.5", "LI-V1.5.6.5026 Firebird 1.5", Family::Firebird, 1, 5, false,
       false, false},
      {"Firebird 1.5 answering the InterBase item only", "WI-V6.3.6.5026 Firebird 1.5", none, Family::Firebird, 1, 5,
       false, false, false},
      {"Firebird 2.0", "LI-V6.3.7.13318 Firebird 2.0", "LI-V2.0.7.13318 Firebird 2.0", Family::Firebird, 2, 0, true,
       false, false},
      {"Firebird 2.1", "LI-V6.3.7.18394 Firebird 2.1", "LI-V2.1.7.18553 Firebird 2.1", Family::Firebird, 2, 1, true,
       true, false},
      {"Firebird 2.5", "WI-V6.3.9.27139 Firebird 2.5", "WI-V2.5.9.27139 Firebird 2.5", Family::Firebird, 2, 5, true,
       true, true},
      {"Firebird 3.0", "LI-V6.3.11.33637 Firebird 3.0", "LI-V3.0.11.33637 Firebird 3.0", Family::Firebird, 3, 0, true,
       true, true},
      {"no answer at all", none, none, Family::Unknown, 0, 0, false, false, false},
      {"an answer that names no version", "some server", none, Family::Unknown, 0, 0, false, false, false},
      {"an empty answer", "", "", Family::Unknown, 0, 0, false, false, false},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ServerInfo s = serverFromVersions(c.isc, c.firebird);
    EXPECT_EQ(s.family, c.family);
    EXPECT_EQ(s.major, c.major);
    EXPECT_EQ(s.minor, c.minor);
    EXPECT_EQ(s.can.executeBlock, c.block);
    EXPECT_EQ(s.can.maxvalue, c.maxvalue);
    EXPECT_EQ(s.can.expressionParams, c.maxvalue);
    EXPECT_EQ(s.can.blobAsText, c.from25);
    EXPECT_EQ(s.can.returningBlockRepeats, c.from25);
  }
  EXPECT_EQ(serverFromVersions("LI-V6.3.7.13318 Firebird 2.0", "LI-V2.0.7.13318 Firebird 2.0").name(), "Firebird 2.0");
  EXPECT_EQ(serverFromVersions("WI-V6.0.1.6", none).name(), "InterBase 6.0");
  EXPECT_EQ(serverFromVersions(none, none).name(), "版本不明");
}

// An info item: its code, its length, and a count of texts each with a length byte.
std::string item(char code, std::initializer_list<std::string> texts) {
  std::string data(1, static_cast<char>(texts.size()));
  // A char plus a std::string makes a string, so this adds the length byte and then the text.
  for (const std::string& t : texts) data += static_cast<char>(t.size()) + t;
  return std::string(1, code) + static_cast<char>(data.size()) + '\0' + data;
}

// Feeds hand-built buffers to the parser. Of several texts in one item the first is taken, as that
// is the server's own. An error item is stepped over and leaves its answer unset. The cut item
// keeps 6 of its 16 bytes: it claims 13 bytes of data where 3 remain, so the parser must give no
// answer and not read past the end.
TEST(ServerInfo, VersionAnswersAreReadFromTheInfoBuffer) {
  const std::string end(1, static_cast<char>(isc_info_end));
  // An error item has the same layout as any other: code, length 4 in two bytes, then four bytes
  // of data.
  const std::string error = std::string(1, static_cast<char>(isc_info_error)) + '\4' + '\0' + "\x01\x02\x03\x04";
  struct {
    const char* what;
    std::string buffer;
    std::optional<std::string> isc, firebird;
  } cases[] = {
      {"both items, embedded",
       item(isc_info_isc_version, {"LI-V6.3.11 Firebird 3.0"}) +
           item(isc_info_firebird_version, {"LI-V3.0.11 Firebird 3.0"}) + end,
       "LI-V6.3.11 Firebird 3.0", "LI-V3.0.11 Firebird 3.0"},
      {"through a server: the server's text first, the remote interface's after it",
       item(isc_info_isc_version, {"LI-V6.3.7 Firebird 2.0", "LI-V6.3.11 Firebird 3.0/tcp (h)/P10"}) + end,
       "LI-V6.3.7 Firebird 2.0", std::nullopt},
      {"the Firebird item answered with an error", item(isc_info_isc_version, {"WI-V6.0.1.6"}) + error + end,
       "WI-V6.0.1.6", std::nullopt},
      {"an answer the buffer could not hold", std::string(1, static_cast<char>(isc_info_truncated)), std::nullopt,
       std::nullopt},
      {"an item longer than the answer", item(isc_info_isc_version, {"WI-V6.0.1.6"}).substr(0, 6), std::nullopt,
       std::nullopt},
      {"nothing but the end", end, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const VersionAnswers a = parseVersionAnswers(c.buffer);
    EXPECT_EQ(a.isc, c.isc);
    EXPECT_EQ(a.firebird, c.firebird);
  }
}

// A real connection reads its server: Firebird 3 here, or the server that the old-server client
// library stands in for when the tests run through it (HALVORIS_OLD_SERVER).
TEST(ServerInfo, AConnectionKnowsItsServer) {
  testkit::TempDatabase tdb;
  Database db;
  db.open(tdb.path(), dbLoginFromEnvironment());
  const std::string p = testkit::oldServerProfile();
  const std::string expected = p == "fb25"   ? "Firebird 2.5"
                               : p == "fb21" ? "Firebird 2.1"
                               : p == "fb20" ? "Firebird 2.0"
                               : p == "fb15" ? "Firebird 1.5"
                               : p == "ib6"  ? "InterBase 6.0"
                                             : "Firebird 3.0";
  EXPECT_EQ(db.server().name(), expected) << db.server().version;
  const bool from21 = p.empty() || p == "fb21" || p == "fb25" || p == "fb20-unannounced";
  EXPECT_EQ(db.server().can.maxvalue, from21);
  EXPECT_EQ(db.server().can.executeBlock, from21 || p == "fb20");
  EXPECT_FALSE(db.usedLegacyAuth());  // embedded: no authentication to refuse

  // A BLOB value goes in whatever the server takes for it; a server that announced nothing of
  // its refusal of text for a BLOB parameter refuses it at execute, and the value goes again
  // through the BLOB calls, as every later one does.
  tdb.execute("create table T (ID integer, DATA blob sub_type 0, MEMO blob sub_type 1)");
  Statement insert(db);
  insert.prepare("insert into T (ID, DATA, MEMO) values (?, ?, ?)");
  for (int id = 1; id <= 2; ++id) {
    insert.setParam(0, Value(id));
    insert.setParam(1, Value::bytes(std::string("\0\xff", 2) + std::to_string(id)));
    insert.setParam(2, Value::text("\xD6\xD0" + std::to_string(id)));
    insert.execute();
  }
  EXPECT_EQ(db.server().can.blobAsText, p.empty() || p == "fb25");
  // The refusal met at run time is on record, with the server's codes.
  if (p == "fb20-unannounced") {
    ASSERT_EQ(db.refusals().size(), 1u);
    EXPECT_EQ(db.refusals()[0].sqlCode, -303);
    EXPECT_NE(db.refusals()[0].text().find("335544378/335544414"), std::string::npos) << db.refusals()[0].text();
  } else {
    EXPECT_TRUE(db.refusals().empty());
  }
  Statement q(db);
  q.prepare("select DATA, MEMO from T order by ID");
  q.execute();
  ASSERT_TRUE(q.hasRow());
  EXPECT_EQ(q.value(0), Value::bytes(std::string("\0\xff", 2) + "1"));
  EXPECT_EQ(q.value(1), Value::text("\xD6\xD0"
                                    "1"));
  ASSERT_TRUE(q.fetch());
  EXPECT_EQ(q.value(0), Value::bytes(std::string("\0\xff", 2) + "2"));
}

}  // namespace
}  // namespace halvoris::db
