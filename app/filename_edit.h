#pragma once
// A file-name edit: free text with a browse button that opens the file-open dialog with the
// edit's filter and title.

#include <QLineEdit>
#include <QToolButton>
#include <functional>

namespace halvoris {

// What the browse button asks the file-open dialog.
struct FileDialogRequest {
  QWidget* parent = nullptr;
  QString title;
  QString filter;  // in the dialog's own form ("name (pattern);;...")
  QString folder;  // where it opens
};
// The chosen file, or an empty text when the dialog was cancelled.
using FileChooser = std::function<QString(const FileDialogRequest&)>;

// QFileDialog::getOpenFileName.
QString chooseWithFileDialog(const FileDialogRequest& request);

// A filter of the form "name|pattern|name|pattern" in the file dialog's form. "*.*" means every
// file, as it does on Windows.
QString dialogFilter(const QString& pipeFilter);

// The file name an edit's text stands for: the text when it names an existing file, else its
// first word, where a word in double quotes may hold blanks and loses its quotes.
QString fileNameOfText(const QString& text);

class TFilenameEdit : public QLineEdit {
 public:
  // `filter` as "name|pattern|...".
  TFilenameEdit(QWidget* parent, const QString& filter, const QString& dialogTitle);

  QString fileName() const { return fileNameOfText(text()); }
  const QString& dialogTitle() const { return dialogTitle_; }
  const QString& filter() const { return filter_; }
  QToolButton* browseButton() const { return button_; }
  void setChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  // The browse button's action: a chosen path goes into the text, in double quotes when it
  // holds a blank.
  void browse();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QString filter_;
  QString dialogTitle_;
  QToolButton* button_;
  FileChooser chooser_ = chooseWithFileDialog;
};

}  // namespace halvoris
