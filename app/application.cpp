/*
 * Gives the Qt application its look and runs event delivery under runHandler. useDesignedLook sets
 * the font, window icon and style application-wide, and notify wraps the delivery of each event Qt
 * hands it, using the Dialogs passed to the constructor.
 */
#include "app/application.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QStyleFactory>

#include "app/halvoris_icon.xpm"

namespace halvoris {

namespace {
constexpr const char* kDesignedFamily = "宋体";
}

QFont designedFont() {
  QFont font(QString::fromUtf8(kDesignedFamily));
  // Pixels, not points, so the text size does not follow the screen's DPI.
  font.setPixelSize(12);
  return font;
}

QIcon programIcon() { return QIcon(QPixmap(halvoris_icon_xpm)); }

void useDesignedLook() {
  // Names that are not installed are skipped; where 宋体 itself exists none of them is used.
  QFont::insertSubstitutions(QString::fromUtf8(kDesignedFamily),
                             {"SimSun", "WenQuanYi Bitmap Song", "AR PL UMing CN", "AR PL SungtiL GB",
                              "Noto Serif CJK SC", "WenQuanYi Zen Hei", "Noto Sans CJK SC"});
  QApplication::setFont(designedFont());
  QApplication::setWindowIcon(programIcon());
  // create returns null for a style Qt does not have; the current style then stays.
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("windows"))) QApplication::setStyle(classic);
}

TApplication::TApplication(int& argc, char** argv, Dialogs& dialogs) : QApplication(argc, argv), dialogs_(dialogs) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // Stays false when delivery ends before the assignment.
  bool handled = false;
  runHandler(dialogs_, [&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace halvoris
