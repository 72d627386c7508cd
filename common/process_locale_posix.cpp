/*
 * Tries locales in turn and accepts one only when it can be set and nl_langinfo reports UTF-8 for
 * it.
 */
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <initializer_list>

#include "common/process_locale.h"

namespace halvoris {

namespace {

bool ctypeIsUtf8() {
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

void setUpProcessLocale() {
  std::setlocale(LC_ALL, "C");
  if (std::setlocale(LC_CTYPE, "") && ctypeIsUtf8()) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) && ctypeIsUtf8()) return;
  // A rejected candidate may still be in force here, so "C" is set again.
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace halvoris
