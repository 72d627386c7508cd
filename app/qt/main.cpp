// halvoris: the window. One copy per logon; the command line takes the same guard.

#include <QMessageBox>
#include <iostream>
#include <memory>
#include <string_view>

#include "app/form/app_texts.h"
#include "app/form/runtime_folder.h"
#include "app/form/stop_signals.h"
#include "app/form/window_startup.h"
#include "app/qt/application.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_dialogs.h"

namespace {

using namespace halvoris;

class QtToolkit : public WindowToolkit {
 public:
  QtToolkit(int& argc, char** argv) : argc_(argc), argv_(argv) {}

  void showAlreadyRunning(std::string_view text, std::string_view caption) override {
    // A box needs the GUI layer here, but no window of the program is made.
    QApplication app(argc_, argv_);
    qt::useDesignedLook();
    qt::QtDialogs().showMessage(text, caption, MessageIcon::Warning);
  }
  void initialise() override {
    app_ = std::make_unique<qt::TApplication>(argc_, argv_, dialogs_);
    qt::useDesignedLook();
  }
  void setTitle(std::string_view) override {
    // The title is the main window's caption, which the taskbar shows. It is not made the
    // display name: Qt would append that to every other caption, the message boxes' included.
    QApplication::setApplicationName(QStringLiteral("halvoris"));
  }
  int run(TDMData& DMData) override {
    qt::TFrmMain FrmMain(DMData, dialogs_);
    dialogs_.setParent(&FrmMain);
    FrmMain.show();
    const int code = qt::TApplication::exec();
    dialogs_.setParent(nullptr);
    return code;
  }
  void startupFailed(std::string_view message) override {
    // The text goes to standard error and, where there is a screen, into the runtime's error box.
    std::cerr << "Application Error: " << message << std::endl;
    if (app_ && !qt::headlessPlatform())
      QMessageBox::critical(nullptr, QStringLiteral("Application Error"),
                            QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
  }

 private:
  int& argc_;
  char** argv_;
  qt::QtDialogs dialogs_;
  std::unique_ptr<qt::TApplication> app_;
};

}  // namespace

int main(int argc, char** argv) {
  holdStopSignals();
  // Answered before the guard and the GUI layer: they need neither a screen nor a free logon.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      std::cout << "halvoris " HALVORIS_VERSION "\n";
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      std::cout << kWindowHelp;
      return 0;
    }
  }

  // Nothing may end the program by an exception: it says what went wrong and fails.
  try {
    adoptRuntimeFolder();
    QtToolkit toolkit(argc, argv);
    return runWindowProgram(toolkit);
  } catch (const std::exception& e) {
    std::cerr << "halvoris: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "halvoris: unknown error\n";
  }
  return 1;
}
