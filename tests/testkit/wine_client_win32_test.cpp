// The stand-in gds32.dll of the Windows tests under Wine (testkit/wine_client/): the names it hands
// the Linux client, and what comes back through it from the real engine (names in messages, dates
// in Windows' struct tm). Every other Windows database test stands on these translations.

#include <gtest/gtest.h>
#include <ibase.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "common/native_path.h"
#include "data/client/client_library.h"
#include "data/client/database.h"
#include "data/client/statement.h"
#include "data/client/status.h"
#include "testkit/firebird_fixture.h"
#include "testkit/platform.h"

namespace halvoris::db {
namespace {

namespace fs = std::filesystem;
using testkit::nativeText;

using UnixNameFn = int(WINAPI*)(const char*, char*, int);

// A folder under Z:\tmp, whose Unix name is plain to see: /tmp/<name>.
class StandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* forced = std::getenv("HALVORIS_FBCLIENT");
    ASSERT_TRUE(forced && *forced) << "HALVORIS_FBCLIENT names no stand-in (source build-windows/wine-env.sh)";
    module_ = LoadLibraryA(forced);
    ASSERT_NE(module_, nullptr) << forced;
    unixName_ =
        reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(GetProcAddress(module_, "halvoris_standin_unix_name")));
    ASSERT_NE(unixName_, nullptr);
    name_ = "halvoris-standin-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    dos_ = "Z:\\tmp\\" + name_;
    ASSERT_TRUE(CreateDirectoryA(dos_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(nativeText(dos_ + "\\数据 文件夹").c_str(), nullptr));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(pathFromNative(dos_), ec);
  }

  // The name handed on for a Windows name given in UTF-8 and handed over in code page 936.
  std::string unixName(const std::string& utf8) const {
    char out[1024];
    unixName_(nativeText(utf8).c_str(), out, sizeof out);
    return out;
  }

  HMODULE module_ = nullptr;
  UnixNameFn unixName_ = nullptr;
  std::string name_, dos_;
};

TEST_F(StandIn, NamesTheEngineOpens) {
  const std::string d = dos_, u = "/tmp/" + name_;
  const struct {
    std::string given, expected;
  } cases[] = {
      {d + "\\数据 文件夹\\报表 1.fdb", u + "/数据 文件夹/报表 1.fdb"},
      {d + "/数据 文件夹/corp.fdb", u + "/数据 文件夹/corp.fdb"},
      {"z:\\tmp\\" + name_ + "\\corp.fdb", u + "/corp.fdb"},
      // Folders that do not exist follow the deepest one that does: the engine then reports the
      // missing file as Windows would.
      {d + "\\无此 文件夹\\下一层\\x.fdb", u + "/无此 文件夹/下一层/x.fdb"},
      {d + "\\数据 文件夹\\..\\corp.fdb", u + "/corp.fdb"},
      // A server on this machine gets the Unix name after its host.
      {"localhost:" + d + "\\数据 文件夹\\报表.fdb", "localhost:" + u + "/数据 文件夹/报表.fdb"},
      {"localhost/3072:" + d + "\\corp.fdb", "localhost/3072:" + u + "/corp.fdb"},
      {"127.0.0.1:" + d + "\\corp.fdb", "127.0.0.1:" + u + "/corp.fdb"},
      {"LocalHost/gds_db:" + d + "\\corp.fdb", "LocalHost/gds_db:" + u + "/corp.fdb"},
      // Other hosts' paths are theirs; URL forms, UNC names and aliases are left as given (empty).
      {"dbhost:C:\\企业数据\\corp.gdb", ""},
      {"dbhost/3051:D:\\corp.gdb", ""},
      {"inet://localhost/C:\\corp.fdb", ""},
      {"\\\\fileserver\\share\\corp.fdb", ""},
      {"employee", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(unixName(c.given), c.expected.empty() ? nativeText(c.given) : c.expected) << c.given;
}

TEST_F(StandIn, RelativeNamesFollowTheCurrentFolder) {
  char before[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryA(nativeText(dos_ + "\\数据 文件夹").c_str()));
  const HANDLE f = CreateFileA(nativeText("报表.fdb").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  const std::string u = "/tmp/" + name_;
  EXPECT_EQ(unixName("sub\\x.fdb"), u + "/数据 文件夹/sub/x.fdb");
  EXPECT_EQ(unixName("..\\corp.fdb"), u + "/corp.fdb");
  EXPECT_EQ(unixName("报表.fdb"), u + "/数据 文件夹/报表.fdb");  // a bare name that is a file here
  SetCurrentDirectoryA(before);
}

// Wine names C: ".../dosdevices/c:": the Linux client would take that colon for a host's end.
TEST_F(StandIn, DriveCBecomesItsRealFolder) {
  const std::string u = unixName("C:\\windows\\system32\\corp.fdb");
  EXPECT_EQ(u.front(), '/') << u;
  EXPECT_EQ(u.find(':'), std::string::npos) << u;
  EXPECT_NE(u.find("/drive_c/windows/system32/corp.fdb"), std::string::npos) << u;
}

// Through the real engine: a database in a Chinese folder with blanks, created and opened by its
// Windows name; a missing one is reported under the name the program gave, with the reason in
// English as a Windows client gives it.
TEST_F(StandIn, DatabasesByTheirWindowsNames) {
  const std::string file = nativeText(dos_ + "\\数据 文件夹\\报表 库.fdb");
  auto lib = ClientLibrary::shared();
  ISC_STATUS_ARRAY st;
  isc_db_handle dbh = 0;
  isc_tr_handle trh = 0;
  const std::string create = "CREATE DATABASE '" + file + "' USER 'SYSDBA' PASSWORD 'x' DEFAULT CHARACTER SET NONE";
  lib->isc_dsql_execute_immediate(st, &dbh, &trh, 0, create.c_str(), 3, nullptr);
  check(*lib, st);
  lib->isc_detach_database(st, &dbh);
  check(*lib, st);
  EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);

  Database db;
  db.open(file, "SYSDBA", "x");
  Statement s(db);
  s.prepare("select mon$database_name from mon$database");
  s.open();
  ASSERT_TRUE(s.fetch());
  EXPECT_EQ(s.text(0), "/tmp/" + name_ + "/数据 文件夹/报表 库.fdb");  // the engine's own name, UTF-8
  s.close();
  db.close();

  const std::string missing = nativeText(dos_ + "\\无此 文件夹\\报表.fdb");
  try {
    Database gone;
    gone.open(missing, "SYSDBA", "x");
    FAIL() << "opened " << missing;
  } catch (const DatabaseError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("\"" + missing + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
    EXPECT_EQ(text.find("/tmp/"), std::string::npos) << text;
  }
}

// Windows' struct tm is 36 bytes, glibc's 44: a plain forward would write past the caller's.
TEST_F(StandIn, DatesFillWindowsStructTmAndNoMore) {
  auto lib = ClientLibrary::shared();
  struct {
    std::tm tm;
    unsigned canary;
  } out;
  static_assert(sizeof(std::tm) == 36);
  std::memset(&out.tm, 0x55, sizeof out.tm);
  out.canary = 0x00C0FFEE;
  std::tm in{};
  in.tm_year = 2024 - 1900;
  in.tm_mon = 1;
  in.tm_mday = 29;
  in.tm_hour = 13;
  in.tm_min = 45;
  in.tm_sec = 56;
  ISC_TIMESTAMP ts{};
  lib->isc_encode_timestamp(&in, &ts);
  lib->isc_decode_timestamp(&ts, &out.tm);
  EXPECT_EQ(out.canary, 0x00C0FFEEu);
  EXPECT_EQ(out.tm.tm_year, 124);
  EXPECT_EQ(out.tm.tm_mon, 1);
  EXPECT_EQ(out.tm.tm_mday, 29);
  EXPECT_EQ(out.tm.tm_hour, 13);
  EXPECT_EQ(out.tm.tm_min, 45);
  EXPECT_EQ(out.tm.tm_sec, 56);
  EXPECT_EQ(out.tm.tm_wday, 4);  // a Thursday
  EXPECT_EQ(out.tm.tm_yday, 59);

  ISC_DATE date = 0;
  lib->isc_encode_sql_date(&in, &date);
  out.canary = 0x00C0FFEE;
  lib->isc_decode_sql_date(&date, &out.tm);
  EXPECT_EQ(out.canary, 0x00C0FFEEu);
  EXPECT_EQ(out.tm.tm_mday, 29);
  ISC_TIME time = 0;
  lib->isc_encode_sql_time(&in, &time);
  out.canary = 0x00C0FFEE;
  lib->isc_decode_sql_time(&time, &out.tm);
  EXPECT_EQ(out.canary, 0x00C0FFEEu);
  EXPECT_EQ(out.tm.tm_min, 45);
}

}  // namespace
}  // namespace halvoris::db
