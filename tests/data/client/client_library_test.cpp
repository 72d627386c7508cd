#include "data/client/client_library.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "data/client/bind.h"
#include "data/client/database.h"
#include "data/client/login.h"
#include "testkit/platform.h"

namespace halvoris::db {
namespace {

// The text speaks of gds32.dll on every platform, whichever names were tried, and is compared
// whole, so any change of wording fails the tests.
constexpr const char* kMissingText =
    "InterBase library gds32.dll not found in the path. Please install InterBase to use this functionality";

#ifdef _WIN32
const std::vector<std::string> kPlatformNames{"gds32.dll", "fbclient.dll"};
#else
const std::vector<std::string> kPlatformNames{"libfbclient.so.2", "libfbclient.so"};
#endif

// The library the tests run on: the platform's own, or the one HALVORIS_FBCLIENT names (the
// stand-in of the Windows tests under Wine).
std::string realLibrary() { return ClientLibrary::defaultCandidates().front(); }

TEST(ClientLibrary, MissingLibraryGivesTheProgramsText) {
  try {
    ClientLibrary lib({"/nonexistent/libfbclient.so.2", "/nonexistent/libfbclient.so"});
    FAIL() << "loaded " << lib.loadedName();
  } catch (const ClientLibraryError& e) {
    EXPECT_STREQ(e.what(), kMissingText);
  }
}

// The variable replaces the whole list instead of going in front of it: when the forced file does
// not exist, no platform name is tried after it.
TEST(ClientLibrary, EnvironmentForcesTheLibraryName) {
  const char* given = std::getenv("HALVORIS_FBCLIENT");
  const std::string before = given ? given : "";
  testkit::setEnv("HALVORIS_FBCLIENT", "/nonexistent/forced.so");
  EXPECT_EQ(ClientLibrary::defaultCandidates(), std::vector<std::string>{"/nonexistent/forced.so"});
  try {
    ClientLibrary lib(ClientLibrary::defaultCandidates());
    FAIL() << "loaded " << lib.loadedName();
  } catch (const DatabaseError& e) {
    // Caught as DatabaseError here and as ClientLibraryError above, so a caller that handles
    // database errors in general gets the same text.
    EXPECT_STREQ(e.what(), kMissingText);
  }
  testkit::unsetEnv("HALVORIS_FBCLIENT");
  EXPECT_EQ(ClientLibrary::defaultCandidates(), kPlatformNames);
  // Later tests in this process pick their library through the same variable, so the value from
  // before must come back.
  if (!before.empty()) testkit::setEnv("HALVORIS_FBCLIENT", before);
}

TEST(ClientLibrary, FallsBackToTheNextName) {
  const std::string real = realLibrary();
  ClientLibrary lib({"/nonexistent/libfbclient.so.2", real});
  EXPECT_EQ(lib.loadedName(), real);
  EXPECT_NE(lib.fb_interpret, nullptr);
}

// Dates are converted by arithmetic on the hot path; the library's own encoder is the reference.
TEST(ClientLibrary, DateArithmeticMatchesTheLibrary) {
  auto lib = ClientLibrary::shared();
  // Day 0 of ISC_DATE is 1858-11-17, so the list has days on both sides of it, both ends of the
  // engine's range, and a leap day.
  const int days[][3] = {{1858, 11, 17}, {1, 1, 1}, {1899, 12, 30}, {1970, 1, 1}, {2024, 2, 29}, {9999, 12, 31}};
  for (const auto& d : days) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: 1858-11-17 goes in as -42, 10, 17, and the
    // checks below add the same offsets back.
    tm.tm_year = d[0] - 1900;
    tm.tm_mon = d[1] - 1;
    tm.tm_mday = d[2];
    ISC_DATE encoded = 0;
    lib->isc_encode_sql_date(&tm, &encoded);
    EXPECT_EQ(toIscDate(Date::fromYmd(d[0], d[1], d[2])), encoded) << d[0] << "-" << d[1] << "-" << d[2];
    std::tm back{};
    lib->isc_decode_sql_date(&encoded, &back);
    int y, m, dd;
    fromIscDate(encoded).toYmd(y, m, dd);
    EXPECT_EQ(y, back.tm_year + 1900);
    EXPECT_EQ(m, back.tm_mon + 1);
    EXPECT_EQ(dd, back.tm_mday);
  }
}

// A Firebird library that can be told so declines its own shutdown on SIGINT and SIGTERM: the
// tool handles them, and the attachment must outlive them for the rollback.
TEST(ClientLibrary, DeclinesItsOwnShutdownOnSignals) {
  auto lib = ClientLibrary::shared();
  if (!lib->fb_shutdown_callback) GTEST_SKIP() << "the client library has no shutdown callbacks";
  EXPECT_TRUE(lib->declinesSignalShutdown());
}

TEST(DbLogin, EnvironmentAndDefaults) {
  testkit::unsetEnv("ISC_USER");
  testkit::unsetEnv("ISC_PASSWORD");
  DbLogin l = dbLoginFromEnvironment();
  EXPECT_EQ(l.user, "SYSDBA");
  EXPECT_EQ(l.password, "quillfern");
  testkit::setEnv("ISC_USER", "BOB");
  testkit::setEnv("ISC_PASSWORD", "pw");
  l = dbLoginFromEnvironment();
  EXPECT_EQ(l.user, "BOB");
  EXPECT_EQ(l.password, "pw");
  // A variable that is set but empty counts as not set, so the default user comes back.
  testkit::setEnv("ISC_USER", "");
  EXPECT_EQ(dbLoginFromEnvironment().user, "SYSDBA");
  testkit::unsetEnv("ISC_USER");
  testkit::unsetEnv("ISC_PASSWORD");
}

}  // namespace
}  // namespace halvoris::db
