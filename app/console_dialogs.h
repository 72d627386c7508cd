#pragma once
// Message boxes of the command line: "caption: text" on standard output.

#include <iosfwd>

#include "common/dialogs.h"

namespace halvoris {

class ConsoleDialogs : public Dialogs {
 public:
  // `answerYes`: the confirmation is answered Yes without asking (--yes). Without it a terminal
  // on `in` is asked, and anything else is answered No.
  ConsoleDialogs(std::ostream& out, std::istream& in, bool inIsTerminal, bool answerYes)
      : out_(out), in_(in), inIsTerminal_(inIsTerminal), answerYes_(answerYes) {}

  void showMessage(std::string_view text, std::string_view caption, MessageIcon icon) override;
  bool askYesNo(std::string_view text, std::string_view caption, MessageIcon icon) override;

 private:
  void print(std::string_view text, std::string_view caption);
  std::ostream& out_;
  std::istream& in_;
  bool inIsTerminal_;
  bool answerYes_;
};

}  // namespace halvoris
