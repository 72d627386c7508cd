#include "app/cli/console_dialogs.h"

#include <istream>
#include <ostream>
#include <string>

#include "app/cli/console.h"
#include "common/ascii_case.h"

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
    err_ << kDetailCaption << ": 没有终端可以回答，所以回答“否”；不经询问就进行，请加上 --yes" << std::endl;
    err_ << kDetailCaption << ": no terminal to answer on, so the answer is No; add --yes to go ahead without asking"
         << std::endl;
    return false;
  }
  for (;;) {
    out_ << "[y/n] " << std::flush;
    std::string line;
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A Windows console types in its code page: the answer is compared as UTF-8.
    const std::string typed = consoleText(line);
    const std::string answer = asciiLower(typed);
    if (answer == "y" || answer == "yes" || typed == "是") return true;
    if (answer == "n" || answer == "no" || typed == "否") return false;
  }
}

}  // namespace halvoris
