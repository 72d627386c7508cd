#pragma once
// A front end's window over the form's handlers, driven as its user drives it: the shared window
// tests run over each front end through this, one factory a front end.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/form_handlers.h"
#include "data/unit_data.h"
#include "testkit/recording_dialogs.h"

namespace halvoris::test {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  virtual FormHandlers& handlers() = 0;

  // What the user can do: a control out of use takes no click.
  virtual void clickItem(int index) = 0;
  virtual void click(FormControl button) = 0;
  virtual void setText(FileEdit edit, const std::string& text) = 0;
  virtual void requestClose() = 0;  // the close box
  virtual void pressEscape() = 0;

  // Where the keyboard's focus is, if on a file-name edit; clearFocus puts it on neither.
  virtual std::optional<FileEdit> focus() const = 0;
  virtual void clearFocus() = 0;
  virtual bool shown() const = 0;
  virtual int progressMax() const = 0;
  virtual int progressPosition() const = 0;
  // Runs on the window's thread at each new position of the bar.
  virtual void onProgress(std::function<void(int)> action) = 0;

  // Busy: the panels, btnTestConnect and btnOK out of use, btnCancel in use, the bar shown
  // empty, the hourglass.
  virtual bool locked() const = 0;
  // Idle: every input enabled, the bar hidden, the default cursor.
  virtual void expectIdle() const = 0;
};

// The front end's window over the data module, shown; its creation runs FormCreate.
std::unique_ptr<FrontEnd> openFrontEnd(TDMData& dm, testkit::RecordingDialogs& dialogs);

}  // namespace halvoris::test
