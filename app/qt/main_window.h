#pragma once
// The main window FrmMain in Qt Widgets: the controls of the design and their wiring to the
// form's handlers, which hold the window's logic.

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "app/form/form_handlers.h"
#include "app/form/form_window.h"
#include "app/qt/filename_edit.h"
#include "app/qt/form_controls.h"
#include "common/dialogs.h"
#include "data/unit_data.h"

namespace halvoris::qt {

class TFrmMain : public QWidget, private FormWindow {
 public:
  // The data module must exist already. FormCreate runs here, before the window is shown.
  // `chooser` stands in for the file-open dialog of both file-name edits (tests).
  TFrmMain(TDMData& DMData, Dialogs& dialogs, FileChooser chooser = chooseWithFileDialog);
  ~TFrmMain() override;

  // Controls, in the order of the design.
  TPanel* Panel1;
  QGroupBox* GroupBox1;
  QLabel* Label2;
  TFilenameEdit* DBFilename;
  TPanel* Panel2;
  QGroupBox* GroupBox2;
  QLabel* Label6;
  QProgressBar* ProgressBar;
  QPushButton* btnTestConnect;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  TFilenameEdit* FnE_Dat;
  TPanel* Panel3;
  TRadioGroup* RdGp_CorpType;

  FormHandlers& handlers() { return handlers_; }
  const FormHandlers& handlers() const { return handlers_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // FormWindow
  void setCaption(std::string_view text) override;
  int itemIndex() const override;
  void setItemIndex(int index) override;
  std::string text(FileEdit edit) const override;
  void setText(FileEdit edit, const std::string& text) override;
  void setFocus(FileEdit edit) override;
  void setEnabled(FormControl control, bool enabled) override;
  void setProgressVisible(bool visible) override;
  void resetProgress() override;
  void setProgressMax(int max) override;
  void setProgressPosition(int position) override;
  int progressPosition() const override;
  void resetInputMethods() override;
  void requestClose() override;
  void wake() override;
  void processMessagesUntil(const std::function<bool()>& done) override;
  std::string chooseFile(const FileDialogRequest& request) override;

  TFilenameEdit* edit(FileEdit edit) const { return edit == FileEdit::DBFilename ? DBFilename : FnE_Dat; }
  // In the middle of the screen, frame included.
  void centre();

  FileChooser chooser_;
  FormHandlers handlers_;
  bool placed_ = false;
};

}  // namespace halvoris::qt
