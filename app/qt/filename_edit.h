#pragma once
// A file-name edit: free text with a browse button. What the button does (the dialog's title,
// filter and folder, the quoting of the picked path) is the form's handlers' business.

#include <QLineEdit>
#include <QToolButton>
#include <functional>

namespace halvoris::qt {

// What the browse button asks Qt's file-open dialog.
struct QtFileDialogRequest {
  QWidget* parent = nullptr;
  QString title;
  QString filter;  // in the dialog's own form ("name (pattern);;...")
  QString folder;  // where it opens
};
// The chosen file, or an empty text when the dialog was cancelled.
using FileChooser = std::function<QString(const QtFileDialogRequest&)>;

// QFileDialog::getOpenFileName.
QString chooseWithFileDialog(const QtFileDialogRequest& request);

// A filter of the form "name|pattern|name|pattern" in the file dialog's form. "*.*" means every
// file, as it does on Windows.
QString dialogFilter(const QString& pipeFilter);

class TFilenameEdit : public QLineEdit {
 public:
  explicit TFilenameEdit(QWidget* parent);

  QToolButton* browseButton() const { return button_; }
  // The browse button's click.
  std::function<void()> onBrowse;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QToolButton* button_;
};

}  // namespace halvoris::qt
