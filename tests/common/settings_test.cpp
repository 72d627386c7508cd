#include "common/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/registry.h"
#include "common/text.h"
#include "testkit/platform.h"
#include "testkit/temp_registry.h"

namespace halvoris {
namespace {

namespace fs = std::filesystem;

// Each test gets its own registry file through HALVORIS_REGISTRY.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::makeTempFolder("halvoris-reg-");
    file_ = dir_ / "registry.reg";
    testkit::clearRegistry();
    testkit::setEnv("HALVORIS_REGISTRY", file_.string());
  }
  void TearDown() override {
    testkit::clearRegistry();
    fs::remove_all(dir_);
  }

  // The registry becomes what the file holds (on Windows imported with regedit).
  void write(const std::string& bytes) {
    std::ofstream(file_, std::ios::binary) << bytes;
    testkit::loadRegistry(file_);
  }
  // The registry's text as it stands.
  std::string read() const { return testkit::savedRegistry(file_); }
  // The same in UTF-8, whichever encoding the text has.
  std::string readText() const {
    const std::string raw = read();
    return raw.starts_with("\xFF\xFE") ? utf16leToUtf8(raw.substr(2)) : raw;
  }
  bool keyExists(std::initializer_list<const char*> path) {
    RegistryAccessor reg;
    for (const char* k : path)
      if (!reg.openKey(k, false)) return false;
    return true;
  }

  fs::path dir_;
  fs::path file_;
};

TEST_F(Settings, NoFamilyKeyLeavesAnEmptyOneBehind) {
  EXPECT_FALSE(SystemKeyExists("Tamsik"));
  EXPECT_TRUE(keyExists({"SOFTWARE", "MORV"}));
  EXPECT_FALSE(keyExists({"SOFTWARE", "MORV", "Tamsik"}));
}

TEST_F(Settings, ReadingAMissingEditionCreatesItsKey) {
  write(
      "Windows Registry Editor Version "
      "5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\MORV\\Tamsik]\r\n\"DBLocPath\"=\"a\"\r\n");
  EXPECT_EQ(ReadSystemSetting("DBLocPath", "Varneth"), "");
  EXPECT_TRUE(SystemKeyExists("Varneth"));
  // the existing content survives the write-back
  EXPECT_EQ(ReadSystemSetting("DBLocPath", "Tamsik"), "a");
  EXPECT_NE(asciiUpper(readText()).find("[HKEY_CURRENT_USER\\SOFTWARE\\MORV\\VARNETH]"), std::string::npos);
}

TEST_F(Settings, ValuesByType) {
  struct Case {
    const char* line;
    const char* expected;  // nullptr: the invalid-type error
  };
  const Case cases[] = {
      {"\"DBLocPath\"=\"  C:\\\\data\\\\corp.gdb\t\"", "C:\\data\\corp.gdb"},
      {"\"DBLocPath\"=\"  \\\"quoted\\\" path \"", "\"quoted\" path"},
      {"\"DBLocPath\"=dword:00000010", nullptr},
      {"\"DBLocPath\"=hex:", ""},
      {"\"DBLocPath\"=hex:41,42", nullptr},
      // expandable string "%APPDATA%\x" in UTF-16LE, returned unexpanded
      {"\"DBLocPath\"=hex(2):25,00,41,00,50,00,50,00,44,00,41,00,54,00,41,00,25,00,5c,00,78,00,00,00", "%APPDATA%\\x"},
      {"\"DBLocPath\"=\"\"", ""},
      {"\"Other\"=\"x\"", ""},
      {"\"dblocpath\"=\"lower-case name\"", "lower-case name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    write(std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\MORV\\Varneth]\r\n") +
          c.line + "\r\n");
    if (c.expected) {
      EXPECT_EQ(ReadSystemSetting("DBLocPath", "Varneth"), c.expected);
    } else {
      try {
        ReadSystemSetting("DBLocPath", "Varneth");
        ADD_FAILURE() << "no error";
      } catch (const RegistryError& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'DBLocPath'");
      }
    }
  }
}

TEST_F(Settings, Utf16FileWithChineseValueAndContinuedHexLines) {
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\MORV\\Brennick]\r\n"
      "\"DBLocPath\"=\"D:\\\\物业\\\\db.gdb\"\r\n"
      "\"AppPath\"=hex(2):44,00,3a,00,5c,00,\\\r\n  00,00\r\n";
  write("\xFF\xFE" + utf8ToUtf16le(text));
  // the value in the platform's encoding: code page 936 on a Chinese Windows
  EXPECT_EQ(ReadSystemSetting("DBLocPath", "Brennick"), testkit::nativeText("D:\\物业\\db.gdb"));
  EXPECT_EQ(ReadSystemSetting("AppPath", "Brennick"), "D:\\");
  EXPECT_FALSE(SystemKeyExists("Tamsik"));
  // a key created in a UTF-16 file is written in UTF-16 too
  ReadSystemSetting("DBLocPath", "Solberk");
  EXPECT_TRUE(SystemKeyExists("Solberk"));
  EXPECT_EQ(read().substr(0, 2), "\xFF\xFE");
}

TEST_F(Settings, Regedit4AndSubkeyImpliesParents) {
  write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\MORV\\Solberk\\Sub]\r\n");
  EXPECT_TRUE(SystemKeyExists("Solberk"));
  EXPECT_FALSE(SystemKeyExists("Sub"));
}

TEST_F(Settings, UnreadableFileGivesNothingAndCreatesNothing) {
  if (!testkit::permissionsBind()) GTEST_SKIP() << "file permissions do not bind here";
  write("REGEDIT4\r\n");
  fs::permissions(file_, fs::perms::none);
  EXPECT_EQ(ReadSystemSetting("DBLocPath", "Tamsik"), "");
  EXPECT_FALSE(SystemKeyExists("Tamsik"));
}

// The tests' own registry, as the window's and the command line's tests set it up: on Windows the
// values go in through regedit, in the ANSI code page.
TEST(TempRegistry, ValuesReadBackThroughTheSettings) {
  testkit::TempRegistry registry;
  const std::string path = testkit::nativeText("D:\\开发 企业\\kf.gdb");
  registry.set("Tamsik", "DBLocPath", path);
  registry.setRaw("Brennick", "\"DBLocPath\"=dword:00000001");
  registry.set("Solberk");
  EXPECT_EQ(ReadSystemSetting("DBLocPath", "Tamsik"), path);
  EXPECT_THROW(ReadSystemSetting("DBLocPath", "Brennick"), RegistryError);
  EXPECT_TRUE(SystemKeyExists("Solberk"));
  EXPECT_FALSE(SystemKeyExists("Varneth"));
  const std::string saved = registry.contents();
  const std::string text = saved.starts_with("\xFF\xFE") ? utf16leToUtf8(saved.substr(2)) : saved;
  EXPECT_NE(text.find("Brennick"), std::string::npos) << text;
}

}  // namespace
}  // namespace halvoris
