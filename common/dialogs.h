#pragma once
// Message boxes and the screen cursor as the core sees them. The window shows real boxes,
// the command line prints "caption: text", tests record.

#include <string>
#include <string_view>

namespace halvoris {

enum class MessageIcon { Information, Warning, Error };
enum class ScreenCursor { Default, HourGlass };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void showMessage(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
  // Yes (the default button) gives true.
  virtual bool askYesNo(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
  virtual void setCursor(ScreenCursor) {}
};

}  // namespace halvoris

namespace halvoris {

inline constexpr std::string_view kAppTitle = "Halvoris企业版导库程序";

// The text of the general error box: a full stop is added when the last character sorts after '.'.
inline std::string errorBoxText(std::string_view message) {
  std::string t(message);
  if (!t.empty() && static_cast<unsigned char>(t.back()) > '.') t += '.';
  return t;
}

}  // namespace halvoris
