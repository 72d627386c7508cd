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

namespace halvoris {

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
  // Selecting another item reports a click, run here so that its errors reach the caller;
  // clearing the selection (-1) or selecting the selected item reports none.
  void setItemIndex(int index);
  QRadioButton* item(int index) const { return buttons_[static_cast<std::size_t>(index)]; }
  int count() const { return static_cast<int>(buttons_.size()); }
  int columns() const { return columns_; }

  // The click handler. `userClick` runs a click that the user made (the window wraps it in its
  // general error handling); a programmatic selection calls `onClick` directly.
  std::function<void()> onClick;
  std::function<void(const std::function<void()>&)> userClick;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void arrange();
  std::vector<QRadioButton*> buttons_;
  QButtonGroup group_;
  int columns_;
  bool updating_ = false;
};

}  // namespace halvoris
