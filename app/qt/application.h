#pragma once
// The application object of the window: the designed font and the general error handling.

#include <QApplication>
#include <functional>

#include "app/form/form_handlers.h"
#include "common/dialogs.h"

namespace halvoris::qt {

// The designed look of every window of the program: the font "宋体", 12 pixels high (where no
// font of that name is installed it maps to a Song face, a Hei face as the last resort, so
// Chinese never shows as boxes), the program's icon and the classic widget style.
// Qt's own texts are in Chinese (useChineseQtTexts). At a display scale factor above 1 the font
// maps to outline faces only, so that text grows with the window.
void useDesignedLook();
QFont designedFont();
// The faces that stand in for 宋体 where it is not installed, by the display's scale factor.
QStringList designedFontSubstitutes(qreal devicePixelRatio);
// Installs Qt's Chinese translations (from a "translations" folder beside the program, else Qt's
// own); false when none is found, and Qt's texts then stay English.
bool useChineseQtTexts();
// The program's icon: 32 x 32 in 16 colours.
QIcon programIcon();

class TApplication : public QApplication {
 public:
  // `dialogs` shows the general error box; it must outlive the application object.
  TApplication(int& argc, char** argv, Dialogs& dialogs);

  // The last stop for an error that an event lets out. Handlers catch their own errors before
  // they reach Qt's frames (runHandler); this covers events delivered to our own objects.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  Dialogs& dialogs_;
};

}  // namespace halvoris::qt
