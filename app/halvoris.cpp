// halvoris: the window. One copy per logon; the command line takes the same guard.

#include <QMessageBox>
#include <iostream>
#include <memory>
#include <string_view>

#include "app/app_texts.h"
#include "app/application.h"
#include "app/main.h"
#include "app/qt_dialogs.h"
#include "app/runtime_folder.h"
#include "common/formats.h"
#include "common/named_mutex.h"
#include "data/unit_data.h"

namespace {

using namespace halvoris;

// An error that escapes start-up: after the guard is gone, its text goes to standard error and,
// where there is a screen, into the runtime's error box.
int startupFailed(NamedMutex& guard, std::string_view message) {
  guard.release();
  guard.close();
  std::cerr << "Application Error: " << message << std::endl;
  if (!headlessPlatform())
    QMessageBox::critical(nullptr, QStringLiteral("Application Error"),
                          QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
  return 1;
}

constexpr const char* kHelp =
    "用法 / usage: halvoris [--help | --version]\n"
    "  打开导库程序的窗口；没有窗口时请用 halvoris-cli（见 halvoris-cli --help）。\n"
    "  opens the tool's window; without a display use halvoris-cli (see halvoris-cli --help).\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before the guard and the GUI layer: they need neither a screen nor a free logon.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      std::cout << "halvoris " HALVORIS_VERSION "\n";
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return 0;
    }
  }

  adoptRuntimeFolder();
  NamedMutex guard(kProgramMutexName);
  if (guard.alreadyExisted()) {
    // Another copy runs. A box needs the GUI layer here, but no window of the program is made.
    QApplication app(argc, argv);
    useDesignedLook();
    QtDialogs().showMessage(kAlreadyRunning, kDuplicateRunCaption, MessageIcon::Warning);
    guard.release();
    guard.close();
    return 0;
  }

  QtDialogs dialogs;
  TApplication app(argc, argv, dialogs);
  std::unique_ptr<TDMData> DMData;
  std::unique_ptr<TFrmMain> FrmMain;
  int exitCode = 0;
  try {
    useDesignedLook();
    // The title is the main window's caption, which the taskbar shows. It is not made the display
    // name: Qt would append that to every other caption, the message boxes' included.
    QApplication::setApplicationName(QStringLiteral("halvoris"));
    ApplyLocaleFormats();
    DMData = std::make_unique<TDMData>();
    FrmMain = std::make_unique<TFrmMain>(*DMData, dialogs);
    dialogs.setParent(FrmMain.get());
    FrmMain->show();
    exitCode = TApplication::exec();
  } catch (const std::exception& e) {
    return startupFailed(guard, e.what());
  } catch (...) {
    return startupFailed(guard, "Unknown error");
  }
  guard.release();
  guard.close();
  // The data module goes last: it commits a still-active transaction and closes the connection.
  FrmMain.reset();
  DMData.reset();
  return exitCode;
}
