// The database path rules of the connection check: quotes, relative paths, the length limit.
#include <gtest/gtest.h>

#include "common/registry.h"
#include "common/text.h"
#include "data/connection_check.h"
#include "testkit/connection_check_parts.h"
#include "testkit/firebird_fixture.h"
#include "testkit/recording_dialogs.h"
#include "testkit/temp_registry.h"

namespace halvoris {
namespace {

// The parts are a protected base, so the test bodies, which derive from this class, use `edit`,
// `check`, `dialogs`, `registry` and `dm` directly.
class DbPath : public ::testing::Test, protected testkit::ConnectionCheckParts {
 protected:
  void SetUp() override { testkit::usePrivateFirebirdLock(); }
};

TEST_F(DbPath, StripQuotes) {
  // Outer blanks are trimmed first and the quotes removed afterwards, which is why the blank
  // before the closing quote survives in the second case. Quotes in the middle of the text go as
  // well: a"b""c becomes abc.
  const std::pair<const char*, const char*> cases[] = {
      {"  \"C:\\data\\corp.gdb\"  ", "C:\\data\\corp.gdb"},
      {"\"C:\\data\\corp.gdb \"", "C:\\data\\corp.gdb "},  // blanks inside the quotes survive
      {"a\"b\"\"c", "abc"},
      {"\t\r\n", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(ConnectionCheck::StripQuotes(in), out) << in;
}

TEST_F(DbPath, Normalize) {
  struct Case {
    const char* appPath;  // nullptr: no AppPath setting
    const char* typed;
    const char* result;
  };
  // A colon in the typed path marks it as complete, whether it follows a drive or a server name.
  // Otherwise AppPath is put in front by plain joining, so the setting has to bring its own
  // separator. Quotes and outer blanks are gone before that choice, as the D: case shows.
  const Case cases[] = {
      {"C:\\Edition\\", "data\\corp.gdb", "C:\\Edition\\data\\corp.gdb"},
      {"C:\\Edition", "data\\corp.gdb", "C:\\Editiondata\\corp.gdb"},  // no separator is put in between
      {"/opt/edition/", "data/corp.gdb", "/opt/edition/data/corp.gdb"},
      {"C:\\Edition\\", "server:/data/corp.gdb", "server:/data/corp.gdb"},
      {"C:\\Edition\\", " \"D:\\x.gdb\" ", "D:\\x.gdb"},
#ifdef _WIN32
      {"/opt/edition/", "/srv/db/corp.gdb", "/opt/edition//srv/db/corp.gdb"},  // no drive: AppPath's, as ever
#else
      {"/opt/edition/", "/srv/db/corp.gdb", "/srv/db/corp.gdb"},  // absolute POSIX paths are complete
#endif
      {"no-colon-here/", "rel.gdb", "no-colon-here/rel.gdb"},  // used without a further test
      {nullptr, "", ""},
      {nullptr, "rel.gdb", "rel.gdb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Created anew for each case, so the AppPath of an earlier case cannot reach the two cases
    // that expect none.
    testkit::TempRegistry reg;
    if (c.appPath) reg.set("Tamsik", "AppPath", c.appPath);
    edit.setText(c.typed);
    // The result is written back into the edit, which is where the next line reads it.
    check.NormalizeDbPath(Kind::Dev);
    EXPECT_EQ(edit.text(), c.result);
  }
}

TEST_F(DbPath, AppPathOfANonStringTypeEscapesTheCheck) {
  // Stores the setting as a number: it exists, but cannot be read as the text that the path rules
  // need.
  registry.setRaw("Tamsik", "\"AppPath\"=dword:00000001");
  edit.setText("rel.gdb");
  // The error reaches the caller as an exception instead of a message box, and it comes before any
  // connection is made.
  EXPECT_THROW(check.ConnectDatabase(Kind::Dev, kModeTest), RegistryError);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(dm.connected());
}

TEST_F(DbPath, LengthLimitCountsCodePage936Bytes) {
  struct Case {
    std::string path;
    bool ok;
  };
  std::string chinese;
  // The character takes three bytes in this UTF-8 source and two in code page 936. The cut at 250
  // * 3 therefore falls between characters and leaves exactly 500 counted bytes; one more letter
  // makes 501.
  for (int i = 0; i < 260; ++i) chinese += "库";
  const Case cases[] = {
      {std::string(500, 'a'), true},
      {"  " + std::string(500, 'a') + " \t", true},  // counted after trimming
      {std::string(501, 'a'), false},
      {chinese, false},                    // 260 characters, 520 bytes
      {chinese.substr(0, 250 * 3), true},  // 250 characters, 500 bytes
      {chinese.substr(0, 250 * 3) + "a", false},
  };
  for (const Case& c : cases) {
    // The size identifies the case, as the six paths all differ in length.
    SCOPED_TRACE(c.path.size());
    dialogs.boxes.clear();
    // Reset with the boxes, because both live as long as the fixture and would carry over from the
    // case before.
    edit.focused = 0;
    edit.setText(c.path);
    EXPECT_EQ(check.CheckDbPathLength(), c.ok);
    EXPECT_EQ(edit.text(), c.path);  // the edit itself is not changed
    if (c.ok) {
      EXPECT_TRUE(dialogs.boxes.empty());
    } else {
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].withoutDetail(),
                (testkit::Box{"本地数据库路径长度不能超500个字符！", "信息", MessageIcon::Warning}));
      // missingFromDetail returns the words it did not find, so an empty result means all were
      // there. The length reported is the trimmed one, 520 for the 260 characters.
      EXPECT_EQ(dialogs.boxes[0].missingFromDetail(
                    {"路径长度: " + std::to_string(cp936Length(trimBlanks(c.path))) + " 字节"}),
                "")
          << dialogs.boxes[0].detailText();
      EXPECT_EQ(edit.focused, 1);
    }
  }
}

}  // namespace
}  // namespace halvoris
