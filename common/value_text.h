#pragma once
// A value as text. Its users differ only in how they spell truth, numbers and the calendar: the
// database's text conversion, the table file's field text, the dump's output.

#include <string>
#include <string_view>

#include "common/value.h"

namespace halvoris {

struct ValueSpelling {
  std::string_view trueText, falseText;
  std::string (*number)(double);
  std::string (*date)(Date);
  std::string (*time)(Time);
  std::string (*dateTime)(const DateTime&);
};

// Null is empty; an integer is its decimal digits; a decimal is its canonical text; text and
// bytes are their bytes as they are (code page 936 for text).
std::string valueText(const Value& v, const ValueSpelling& spelling);

// Machine-read forms, whatever the process-wide formats say: "true", the shortest number that
// reads back the same, yyyy-MM-dd, HH:mm:ss, "yyyy-MM-dd HH:mm:ss.zzz".
const ValueSpelling& isoSpelling();

}  // namespace halvoris
