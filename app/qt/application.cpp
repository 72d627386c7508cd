#include "app/qt/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTranslator>
#include <algorithm>

#include "app/form/form_design.h"
#include "app/form/halvoris_icon.xpm"
#include "common/process_locale.h"

namespace halvoris::qt {

QFont designedFont() {
  QFont font(QString::fromUtf8(design::kFontFace.data(), static_cast<qsizetype>(design::kFontFace.size())));
  font.setPixelSize(design::kFontPixels);
  return font;
}

QIcon programIcon() { return QIcon(QPixmap(halvoris_icon_xpm)); }

QStringList designedFontSubstitutes(qreal devicePixelRatio) {
  // A bitmap face has fixed pixel sizes: at a scale factor above 1 it would stay 12 device pixels
  // high while everything else grows, so there only outline faces stand in.
  if (devicePixelRatio > 1.0)
    return {"SimSun",          "AR PL UMing CN", "AR PL SungtiL GB", "Noto Serif CJK SC", "WenQuanYi Zen Hei",
            "Noto Sans CJK SC"};
  return {"SimSun",           "WenQuanYi Bitmap Song", "AR PL UMing CN",
          "AR PL SungtiL GB", "Noto Serif CJK SC",     "WenQuanYi Zen Hei",
          "Noto Sans CJK SC"};
}

qreal largestDevicePixelRatio() {
  qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  for (const QScreen* screen : QGuiApplication::screens()) ratio = std::max(ratio, screen->devicePixelRatio());
  return ratio;
}

bool useChineseQtTexts() {
  // The tool speaks Chinese only, whatever the system's locale: Qt's own texts (file dialog,
  // buttons, the details button) come from Qt's translations. Beside the program first (where an
  // installation ships them), then Qt's own folder.
  static QTranslator* translator = nullptr;
  if (translator) return true;
  auto* t = new QTranslator(qApp);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
  for (const QString& folder : {beside, QLibraryInfo::path(QLibraryInfo::TranslationsPath)})
    if (t->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(t);
      translator = t;
      return true;
    }
  delete t;
  return false;
}

void useDesignedLook() {
  // Names that are not installed are skipped; where 宋体 itself exists none of them is used.
  const QString family = designedFont().family();
  QFont::removeSubstitutions(family);
  QFont::insertSubstitutions(family, designedFontSubstitutes(largestDevicePixelRatio()));
  QApplication::setFont(designedFont());
  useChineseQtTexts();
  QApplication::setWindowIcon(programIcon());
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("windows"))) QApplication::setStyle(classic);
}

namespace {

// Enter on a focused button presses it, as on Windows; Qt does so only for a dialog's buttons,
// which it handles itself.
class EnterPressesFocusedButton : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || !button->isEnabled() || !button->hasFocus() || button->autoDefault() || button->isDefault())
      return false;
    if (!key->isAutoRepeat()) button->click();
    return true;
  }
};

}  // namespace

TApplication::TApplication(int& argc, char** argv, Dialogs& dialogs) : QApplication(argc, argv), dialogs_(dialogs) {
  // Qt has just taken every category from the environment; keep only its character set, as UTF-8.
  setUpProcessLocale();
  installEventFilter(new EnterPressesFocusedButton(this));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  runHandler(dialogs_, [&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace halvoris::qt
