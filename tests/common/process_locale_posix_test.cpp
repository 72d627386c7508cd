// The process's locale: UTF-8 file names under every locale, numbers always with '.'.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "common/process_locale.h"

namespace halvoris {
namespace {

TEST(ProcessLocale, FileNamesAreUtf8AndNumbersUseAPointUnderEveryLocale) {
  // zh_CN.UTF-8 and de_DE.UTF-8 may not be installed; they then fall back like "C".
  for (const char* lang : {"", "C", "POSIX", "C.UTF-8", "zh_CN.UTF-8", "de_DE.UTF-8"}) {
    SCOPED_TRACE(lang);
    ::setenv("LC_ALL", lang, 1);
    setUpProcessLocale();
    EXPECT_STREQ(::nl_langinfo(CODESET), "UTF-8");
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1.5");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  }
  ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
  setUpProcessLocale();
  // The user's own UTF-8 locale is kept where it is installed.
  if (std::setlocale(LC_CTYPE, nullptr) != std::string("C.UTF-8")) {
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)).substr(0, 5), "zh_CN");
  }
  ::unsetenv("LC_ALL");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace halvoris
