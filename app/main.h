#pragma once
// The main window FrmMain: the enterprise kind, the local database, the report file, the
// connection test and the import.

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "app/filename_edit.h"
#include "app/form_controls.h"
#include "app/import_road.h"
#include "common/dialogs.h"
#include "common/kinds.h"
#include "data/connection_check.h"
#include "data/unit_data.h"
#include "import/import_run.h"

namespace halvoris {

class TFrmMain : public QWidget, private ImportRoadFrontEnd, private ImportProgress {
 public:
  // The data module must exist already. FormCreate runs here, before the window is shown.
  // `chooser` stands in for the file-open dialog of both file-name edits (tests).
  TFrmMain(TDMData& DMData, Dialogs& dialogs, FileChooser chooser = {});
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

  // Event handlers.
  void FormCreate();
  void RdGp_CorpTypeClick();
  void btnTestConnectClick();
  void btnOKClick();
  void btnCancelClick();

  void LoadDbPath();
  void SetInputEnabled(bool Enabled);

  // The chosen kind; none until the detection or the user chose one.
  std::optional<Kind> CorpKind() const { return CorpKind_; }
  const std::string& AppDir() const { return AppDir_; }
  bool DbChecked() const { return check_ && check_->DbChecked; }
  std::string DbCorpCode() const { return check_ ? check_->DbCorpCode : std::string(); }
  // From the lock to the unlock of an import.
  bool busy() const { return busy_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class PathField;

  // ImportRoadFrontEnd
  void focusReport() override;
  void lock() override;
  void unlock() override;
  // ImportProgress
  void setMax(int max) override;
  void setPosition(int position) override;
  int position() const override;

  // In the middle of the screen, frame included.
  void centre();
  // A handler that the window layer calls: its errors end in the general error box.
  void handle(void (TFrmMain::*handler)());
  // CorpKind 0 at a button: nothing may be looked up without a kind.
  bool kindChosen();

  TDMData& DMData_;
  Dialogs& dialogs_;
  FormDataComponents components_;                // IBQTest, IBQDB
  std::optional<tablefile::TableFile> CDS_Dat_;  // the table file being read
  std::unique_ptr<PathField> path_;
  std::unique_ptr<ConnectionCheck> check_;  // DbChecked, DbCorpCode
  std::optional<Kind> CorpKind_;
  std::string AppDir_;
  bool busy_ = false;
  bool placed_ = false;
  bool importing_ = false;       // inside btnOKClick
  bool closeRequested_ = false;  // a close asked for while importing
};

}  // namespace halvoris
