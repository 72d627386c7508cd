#include "app/qt/qt_dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QStringList>
#include <iostream>

namespace halvoris::qt {

namespace {

QString fromUtf8(std::string_view s) {
  // The confirmation carries Windows line ends; a label wants bare ones.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).replace(QLatin1String("\r\n"), "\n");
}

// No default case, so a compiler can warn about a new MessageIcon; a value outside the enum gets
// no icon.
QMessageBox::Icon boxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

// Each detail line gets its own caption, so two lines of detail make three lines of output when
// the text has one.
void print(std::string_view text, std::string_view caption, const Detail& detail = {}) {
  std::cerr << caption << ": " << text << std::endl;
  for (const std::string& line : detail) std::cerr << kDetailCaption << ": " << line << std::endl;
}

}  // namespace

bool headlessPlatform() {
  const QString p = QGuiApplication::platformName();
  return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// Builds the box without opening it; the caller owns it and decides when to run it.
std::unique_ptr<QMessageBox> messageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                        const Detail& detail, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(boxIcon(icon), fromUtf8(caption), fromUtf8(text), QMessageBox::Ok, parent);
  box->setWindowModality(Qt::ApplicationModal);
  box->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  // Setting a detailed text is what adds the details button, so an empty detail must skip this.
  if (!detail.empty()) {
    QStringList lines;
    for (const std::string& line : detail) lines << fromUtf8(line);
    box->setDetailedText(lines.join(QLatin1Char('\n')));
  }
  return box;
}

void QtDialogs::showMessage(std::string_view text, std::string_view caption, MessageIcon icon, const Detail& detail) {
  if (headlessPlatform()) return print(text, caption, detail);
  messageBox(text, caption, icon, detail, parent_)->exec();
}

// Returns true only for a pressed Yes. Esc or closing the box counts as No, the one button with
// the No role.
bool QtDialogs::askYesNo(std::string_view text, std::string_view caption, MessageIcon icon, const Detail& detail) {
  if (headlessPlatform()) {
    print(text, caption, detail);
    return false;
  }
  QMessageBox box(boxIcon(icon), fromUtf8(caption), fromUtf8(text), QMessageBox::Yes | QMessageBox::No, parent_);
  box.setWindowModality(Qt::ApplicationModal);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
  box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
  box.setDefaultButton(QMessageBox::Yes);
  if (!detail.empty()) {
    QStringList lines;
    for (const std::string& line : detail) lines << fromUtf8(line);
    box.setDetailedText(lines.join(QLatin1Char('\n')));
  }
  return box.exec() == QMessageBox::Yes;
}

// Qt stacks override cursors. Emptying the stack first keeps at most one entry, so repeated
// HourGlass calls are undone by a single Default.
void QtDialogs::setCursor(ScreenCursor cursor) {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (cursor == ScreenCursor::HourGlass) QApplication::setOverrideCursor(Qt::WaitCursor);
}

}  // namespace halvoris::qt
