/*
 * Puts messages and yes/no questions into application-modal QMessageBox windows, or onto standard
 * error when the platform has no screen. Each call checks the platform first, so no box is left
 * waiting where nobody can press a button. The application object has to exist by then.
 */
#include "app/qt_dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <iostream>

namespace halvoris {

namespace {

// Takes the length from the view, which need not be NUL-terminated.
QString fromUtf8(std::string_view s) {
  // The confirmation carries Windows line ends; a label wants bare ones.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).replace(QLatin1String("\r\n"), "\n");
}

QMessageBox::Icon boxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
  }
  // Reached only by a value outside the three cases.
  return QMessageBox::NoIcon;
}

void print(std::string_view text, std::string_view caption) { std::cerr << caption << ": " << text << std::endl; }

}  // namespace

bool headlessPlatform() {
  const QString p = QGuiApplication::platformName();
  return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// Blocks until the box is closed; the headless path returns at once.
void QtDialogs::showMessage(std::string_view text, std::string_view caption, MessageIcon icon) {
  if (headlessPlatform()) return print(text, caption);
  QMessageBox box(boxIcon(icon), fromUtf8(caption), fromUtf8(text), QMessageBox::Ok, parent_);
  box.setWindowModality(Qt::ApplicationModal);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.exec();
}

bool QtDialogs::askYesNo(std::string_view text, std::string_view caption, MessageIcon icon) {
  if (headlessPlatform()) {
    print(text, caption);
    // The question is printed, but nobody can agree to it, so the answer is No.
    return false;
  }
  QMessageBox box(boxIcon(icon), fromUtf8(caption), fromUtf8(text), QMessageBox::Yes | QMessageBox::No, parent_);
  box.setWindowModality(Qt::ApplicationModal);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
  box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
  // Enter therefore answers Yes, while Esc gives No.
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

// Clears every stacked override cursor before setting one, so two HourGlass calls in a row still
// need just one Default.
void QtDialogs::setCursor(ScreenCursor cursor) {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (cursor == ScreenCursor::HourGlass) QApplication::setOverrideCursor(Qt::WaitCursor);
}

}  // namespace halvoris
