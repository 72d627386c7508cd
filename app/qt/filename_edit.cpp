#include "app/qt/filename_edit.h"

#include <QFileDialog>
#include <QPixmap>

#include "app/form/browse_glyph.xpm"

namespace halvoris::qt {

QString chooseWithFileDialog(const QtFileDialogRequest& r) {
  return QFileDialog::getOpenFileName(r.parent, r.title, r.folder, r.filter);
}

QString dialogFilter(const QString& pipeFilter) {
  const QStringList parts = pipeFilter.split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    const QString pattern = parts[i + 1];
    QStringList patterns = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns)
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    const QString qtPattern = patterns.join(QLatin1Char(' '));
    // The dialog reads the patterns from the name's last parentheses: give it ours there.
    const QString shown = QLatin1Char('(') + pattern + QLatin1Char(')');
    if (name.endsWith(shown)) name.chop(shown.size());
    out << name.trimmed() + QStringLiteral(" (") + qtPattern + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

TFilenameEdit::TFilenameEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
  button_->setIcon(QPixmap(browse_glyph_xpm));
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setCursor(Qt::ArrowCursor);
  connect(button_, &QToolButton::clicked, this, [this] {
    if (onBrowse) onBrowse();
  });
}

void TFilenameEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  // The button sits inside the edit's frame at its right end, as wide as the edit is high.
  const int side = height() - 4;
  button_->setGeometry(width() - side - 2, 2, side, side);
  setTextMargins(0, 0, side, 0);
}

}  // namespace halvoris::qt
