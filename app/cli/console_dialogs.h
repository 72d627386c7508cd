#pragma once
// Message boxes of the command line: "caption: text" on standard output, each line of the
// detail as "详细信息: LINE" on standard error.

#include <iosfwd>

#include "common/dialogs.h"

namespace halvoris {

class ConsoleDialogs : public Dialogs {
 public:
  // `answerYes`: the confirmation is answered Yes without asking (--yes). Without it a terminal
  // on `in` is asked, and anything else is answered No.
  ConsoleDialogs(std::ostream& out, std::ostream& err, std::istream& in, bool inIsTerminal, bool answerYes)
      : out_(out), err_(err), in_(in), inIsTerminal_(inIsTerminal), answerYes_(answerYes) {}

  void showMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                   const Detail& detail = {}) override;
  // The detail's lines go out before the question.
  bool askYesNo(std::string_view text, std::string_view caption, MessageIcon icon, const Detail& detail = {}) override;

 private:
  void print(std::string_view text, std::string_view caption);
  std::ostream& out_;
  std::ostream& err_;
  std::istream& in_;
  bool inIsTerminal_;
  bool answerYes_;
};

}  // namespace halvoris
