#include "app/qt/input_methods.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace halvoris::qt {

namespace {
bool isTextEntry(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
         qobject_cast<QAbstractItemView*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}
}  // namespace

void ResetInputMethods(QWidget* form) {
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!isTextEntry(w)) continue;
    w->setInputMethodHints(Qt::ImhNone);
    // A list takes no typed text: leave its input method alone rather than switch one on.
    if (!qobject_cast<QAbstractItemView*>(w)) w->setAttribute(Qt::WA_InputMethodEnabled, true);
  }
}

}  // namespace halvoris::qt
