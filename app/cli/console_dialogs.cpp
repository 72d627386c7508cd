/*
 * Puts message boxes and yes/no questions on text streams. Both calls format through print; a
 * question is then settled by the preset Yes, by No when there is no terminal, or by what the user
 * types.
 */
#include "app/cli/console_dialogs.h"

#include <istream>
#include <ostream>
#include <string>

namespace halvoris {

void ConsoleDialogs::print(std::string_view text, std::string_view caption) {
  std::string t;
  // Turns CRLF into LF: "a\r\nb" prints as "a\nb", while a CR without an LF after it stays.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) t += text[i];
  out_ << caption << ": " << t << std::endl;
}

void ConsoleDialogs::showMessage(std::string_view text, std::string_view caption, MessageIcon, const Detail& detail) {
  print(text, caption);
  for (const std::string& line : detail) err_ << kDetailCaption << ": " << line << std::endl;
}

bool ConsoleDialogs::askYesNo(std::string_view text, std::string_view caption, MessageIcon, const Detail& detail) {
  for (const std::string& line : detail) err_ << kDetailCaption << ": " << line << std::endl;
  print(text, caption);
  if (answerYes_) {
    out_ << "y" << std::endl;
    return true;
  }
  if (!inIsTerminal_) {
    out_ << "n" << std::endl;
    return false;
  }
  for (;;) {
    out_ << "[y/n] " << std::flush;
    std::string line;
    // End of input counts as No; any unrecognised answer asks again.
    if (!std::getline(in_, line)) return false;
    if (line == "y" || line == "Y" || line == "yes") return true;
    if (line == "n" || line == "N" || line == "no") return false;
  }
}

}  // namespace halvoris
