#pragma once
// What a main window offers its handlers: texts, the radio group, enabled states, focus, the
// progress bar, the input methods, closing, its message loop, and the file-open dialog. The Qt
// window and the Win32 window each implement it and hold none of the handlers' logic.

#include <functional>
#include <string>
#include <string_view>

namespace halvoris {

// The two file-name edits.
enum class FileEdit { DBFilename, FnE_Dat };
// The controls whose enabled state the handlers set. A disabled panel takes every control on it
// out of use (the radio group, the file-name edits and their browse buttons).
enum class FormControl { Panel1, Panel2, Panel3, btnTestConnect, btnOK, btnCancel };

// What a browse button asks the system's file-open dialog.
struct FileDialogRequest {
  FileEdit edit;
  std::string title;   // UTF-8
  std::string filter;  // as designed: "name|pattern|name|pattern", UTF-8; "*.*" means every file
  std::string folder;  // where it opens (file-name encoding); empty: the dialog's own choice
  friend bool operator==(const FileDialogRequest&, const FileDialogRequest&) = default;
};

class FormWindow {
 public:
  virtual ~FormWindow() = default;

  virtual void setCaption(std::string_view text) = 0;

  // The radio group's selected item, -1 for none. Setting it reports no click: whether a
  // selection runs the click handler is the handlers' business.
  virtual int itemIndex() const = 0;
  virtual void setItemIndex(int index) = 0;

  // The texts of the file-name edits, in the platform's file-name encoding.
  virtual std::string text(FileEdit edit) const = 0;
  virtual void setText(FileEdit edit, const std::string& text) = 0;
  virtual void setFocus(FileEdit edit) = 0;

  virtual void setEnabled(FormControl control, bool enabled) = 0;

  // The progress bar: its range starts at 1. resetProgress puts it below that, empty.
  virtual void setProgressVisible(bool visible) = 0;
  virtual void resetProgress() = 0;
  virtual void setProgressMax(int max) = 0;
  virtual void setProgressPosition(int position) = 0;
  virtual int progressPosition() const = 0;

  // No input-method settings on the text-entry controls: focusing one keeps the user's own.
  virtual void resetInputMethods() = 0;

  // Asks the window to close, as its close box does; the window asks FormHandlers::closeQuery.
  virtual void requestClose() = 0;
  // Any thread: makes the window's thread call FormHandlers::runPosted soon (a posted message).
  virtual void wake() = 0;
  // Handles the window's messages, waiting for each, until `done` gives true: the window keeps
  // answering while an import runs on a thread of its own.
  virtual void processMessagesUntil(const std::function<bool()>& done) = 0;

  // The system's file-open dialog; the chosen path, or "" when cancelled.
  virtual std::string chooseFile(const FileDialogRequest& request) = 0;
};

}  // namespace halvoris
