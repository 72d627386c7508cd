#pragma once
// The plain controls of the form that Qt has no exact match for: a panel with a raised outer and
// a lowered inner bevel, and a radio group laid out in columns with one click per selection change.

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <functional>
#include <vector>

namespace halvoris::qt {

class TPanel : public QFrame {
 public:
  // `borderWidth`: the space between the two bevels.
  explicit TPanel(QWidget* parent, int borderWidth = 2);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int borderWidth_;
};

class TRadioGroup : public QGroupBox {
 public:
  TRadioGroup(QWidget* parent, const QString& caption, const QStringList& items, int columns);

  // -1 when no item is selected.
  int itemIndex() const;
  // A selection made here reports no click; -1 clears the selection.
  void setItemIndex(int index);
  QRadioButton* item(int index) const { return buttons_[static_cast<std::size_t>(index)]; }
  int count() const { return static_cast<int>(buttons_.size()); }
  int columns() const { return columns_; }

  // A selection the user made (mouse or arrow keys).
  std::function<void()> onClick;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void arrange();
  std::vector<QRadioButton*> buttons_;
  QButtonGroup group_;
  int columns_;
  bool updating_ = false;
};

}  // namespace halvoris::qt
