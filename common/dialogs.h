#pragma once
// Message boxes and the screen cursor as the core sees them. The window shows real boxes,
// the command line prints "caption: text", tests record.

#include <string>
#include <string_view>
#include <vector>

namespace halvoris {

enum class MessageIcon { Information, Warning, Error };
enum class ScreenCursor { Default, HourGlass };

// The cause behind a message, one line each (what failed, where, what to do); empty when none.
// It stands beside the message's own text and never replaces it.
using Detail = std::vector<std::string>;

// Where a detail line is printed (command line, a window without a screen): "详细信息: LINE".
inline constexpr std::string_view kDetailCaption = "详细信息";

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void showMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                           const Detail& detail = {}) = 0;
  // Yes (the default button) gives true. `detail`: what the answer decides, shown beside the
  // question (the window's details, the command line's "详细信息:" lines before it).
  virtual bool askYesNo(std::string_view text, std::string_view caption, MessageIcon icon,
                        const Detail& detail = {}) = 0;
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
