#include "app/qt/form_controls.h"

#include <qdrawutil.h>

#include <QFontMetrics>
#include <QPainter>

#include "app/form/form_design.h"

namespace halvoris::qt {

TPanel::TPanel(QWidget* parent, int borderWidth) : QFrame(parent), borderWidth_(borderWidth) {}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect outer = rect();
  qDrawShadePanel(&p, outer, palette(), false, 1);
  // With a border width of 2, the inner bevel starts 3 pixels in: the outer line's 1 plus the gap.
  const int in = 1 + borderWidth_;
  qDrawShadePanel(&p, outer.adjusted(in, in, -in, -in), palette(), true, 1);
}

TRadioGroup::TRadioGroup(QWidget* parent, const QString& caption, const QStringList& items, int columns)
    : QGroupBox(caption, parent), columns_(columns) {
  group_.setExclusive(true);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    b->setObjectName(QStringLiteral("RdGp_CorpType_item%1").arg(i));
    group_.addButton(b, i);
    buttons_.push_back(b);
  }
  // A selection made by the user (mouse or arrow keys) arrives as a toggle to checked.
  connect(&group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    // A change toggles the old button off and the new one on; testing checked gives one call.
    if (checked && !updating_ && onClick) onClick();
  });
  arrange();
}

int TRadioGroup::itemIndex() const { return group_.checkedId(); }

void TRadioGroup::setItemIndex(int index) {
  if (index == itemIndex()) return;
  // Any index out of range clears the selection, not only -1.
  if (index < 0 || index >= count()) {
    // An exclusive group cannot be emptied by unchecking its one checked button.
    updating_ = true;
    group_.setExclusive(false);
    for (auto* b : buttons_) b->setChecked(false);
    group_.setExclusive(true);
    updating_ = false;
    return;
  }
  updating_ = true;
  buttons_[static_cast<std::size_t>(index)]->setChecked(true);
  updating_ = false;
}

void TRadioGroup::resizeEvent(QResizeEvent* e) {
  QGroupBox::resizeEvent(e);
  arrange();
}

// Runs again on each resize because the item rectangles depend on the group's size.
void TRadioGroup::arrange() {
  if (buttons_.empty()) return;
  const int textHeight = QFontMetrics(font()).height();
  for (int i = 0; i < count(); ++i) {
    const design::Rect r = design::radioItemRect(i, count(), columns_, width(), height(), textHeight);
    buttons_[static_cast<std::size_t>(i)]->setGeometry(r.x, r.y, r.width, r.height);
  }
}

}  // namespace halvoris::qt
