#include "app/main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

#include "app/app_texts.h"
#include "app/application.h"
#include "app/input_methods.h"
#include "common/app_dir.h"
#include "common/settings.h"

namespace halvoris {

namespace {
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// The database path edit as the connection check sees it.
class TFrmMain::PathField : public DbPathField {
 public:
  explicit PathField(TFilenameEdit* edit) : edit_(edit) {}
  std::string text() const override { return edit_->text().toStdString(); }
  void setText(const std::string& text) override { edit_->setText(QString::fromStdString(text)); }
  void setFocus() override { edit_->setFocus(); }

 private:
  TFilenameEdit* edit_;
};

TFrmMain::TFrmMain(TDMData& DMData, Dialogs& dialogs, FileChooser chooser)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      DMData_(DMData),
      dialogs_(dialogs) {
  setObjectName("FrmMain");
  setFont(designedFont());
  setFixedSize(554, 385);

  auto name = [](QWidget* w, const char* n) { w->setObjectName(QString::fromLatin1(n)); };

  Panel1 = new TPanel(this);
  name(Panel1, "Panel1");
  Panel1->setGeometry(11, 211, 530, 100);
  GroupBox1 = new QGroupBox(QStringLiteral("请选择Halvoris数据库"), Panel1);
  name(GroupBox1, "GroupBox1");
  GroupBox1->setGeometry(15, 15, 500, 70);
  Label2 = new QLabel(QStringLiteral("本地数据库路径："), GroupBox1);
  name(Label2, "Label2");
  Label2->setGeometry(21, 32, 96, 12);
  DBFilename = new TFilenameEdit(GroupBox1, QStringLiteral("Interbase数据库(*.gdb)|*.gdb|All files (*.*)|*.*"),
                                 QStringLiteral("浏览目录"));
  name(DBFilename, "DBFilename");
  DBFilename->setGeometry(120, 28, 360, 21);

  Panel2 = new TPanel(this);
  name(Panel2, "Panel2");
  Panel2->setGeometry(11, 100, 530, 100);
  GroupBox2 = new QGroupBox(QStringLiteral("请选择要导入的上报数据文件"), Panel2);
  name(GroupBox2, "GroupBox2");
  GroupBox2->setGeometry(15, 15, 500, 70);
  Label6 = new QLabel(QStringLiteral("上报数据文件："), GroupBox2);
  name(Label6, "Label6");
  Label6->setGeometry(21, 32, 84, 12);

  ProgressBar = new QProgressBar(this);
  name(ProgressBar, "ProgressBar");
  ProgressBar->setGeometry(11, 322, 530, 15);
  ProgressBar->setRange(1, 100);
  ProgressBar->setValue(1);
  ProgressBar->setTextVisible(false);
  ProgressBar->hide();

  btnTestConnect = new QPushButton(QStringLiteral("测试连接数据库"), this);
  name(btnTestConnect, "btnTestConnect");
  btnTestConnect->setGeometry(11, 348, 103, 27);
  btnOK = new QPushButton(QStringLiteral("数据导入"), this);
  name(btnOK, "btnOK");
  btnOK->setGeometry(348, 348, 85, 27);
  btnCancel = new QPushButton(QStringLiteral("退出"), this);
  name(btnCancel, "btnCancel");
  btnCancel->setGeometry(456, 348, 85, 27);

  FnE_Dat = new TFilenameEdit(GroupBox2, QStringLiteral("*.dat|*.dat"), QStringLiteral("Browse"));
  name(FnE_Dat, "FnE_Dat");
  FnE_Dat->setGeometry(120, 28, 360, 21);

  Panel3 = new TPanel(this);
  name(Panel3, "Panel3");
  Panel3->setGeometry(11, 11, 530, 78);
  QStringList items;
  for (Kind k : allKinds()) items << qs(KindCaptions(k));
  RdGp_CorpType = new TRadioGroup(Panel3, QStringLiteral("请选择您的企业类型"), items, 5);
  name(RdGp_CorpType, "RdGp_CorpType");
  RdGp_CorpType->setGeometry(15, 11, 500, 53);
  RdGp_CorpType->setItemIndex(0);  // the designed selection, before the handler is attached

  if (chooser) {
    DBFilename->setChooser(chooser);
    FnE_Dat->setChooser(chooser);
  }

  // Tab order of the window's children: Panel1, Panel2, ProgressBar, btnTestConnect, btnOK,
  // Panel3, btnCancel; each panel holds one focusable control.
  QWidget* chain[] = {DBFilename, FnE_Dat, btnTestConnect, btnOK};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) setTabOrder(chain[i], chain[i + 1]);
  QWidget* last = btnOK;
  for (int i = 0; i < RdGp_CorpType->count(); ++i) {
    setTabOrder(last, RdGp_CorpType->item(i));
    last = RdGp_CorpType->item(i);
  }
  setTabOrder(last, btnCancel);
  DBFilename->setFocus();

  RdGp_CorpType->onClick = [this] { RdGp_CorpTypeClick(); };
  RdGp_CorpType->userClick = [this](const std::function<void()>& click) { runHandler(dialogs_, click); };
  connect(btnTestConnect, &QPushButton::clicked, this, [this] { handle(&TFrmMain::btnTestConnectClick); });
  connect(btnOK, &QPushButton::clicked, this, [this] { handle(&TFrmMain::btnOKClick); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { handle(&TFrmMain::btnCancelClick); });
  // btnCancel is the cancel button: Esc presses it.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, btnCancel, [this] {
    if (btnCancel->isEnabled()) btnCancel->click();
  });

  centre();
  handle(&TFrmMain::FormCreate);
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::handle(void (TFrmMain::*handler)()) {
  runHandler(dialogs_, [&] { (this->*handler)(); });
}

void TFrmMain::FormCreate() {
  setWindowTitle(qs(kAppTitle));
  DMData_.BindDataComponents(components_);
  path_ = std::make_unique<PathField>(DBFilename);
  check_ = std::make_unique<ConnectionCheck>(DMData_, *components_.IBQTest, *path_, dialogs_);
  ResetInputMethods(this);
  CorpKind_.reset();
  DMData_.CloseDatabase();
  AppDir_ = executableDir();
  CorpKind_ = detectInstalledEdition();
  // Moving the selection off the designed first item reports a click, which loads the path too.
  RdGp_CorpType->setItemIndex(CorpKind_ ? CorpKind_->number() - 1 : -1);
  if (CorpKind_) LoadDbPath();
}

void TFrmMain::RdGp_CorpTypeClick() {
  CorpKind_ = Kind::fromNumber(RdGp_CorpType->itemIndex() + 1);
  if (CorpKind_) LoadDbPath();
}

void TFrmMain::LoadDbPath() { DBFilename->setText(qs(ReadSystemSetting("DBLocPath", SystemKeys(*CorpKind_)))); }

bool TFrmMain::kindChosen() {
  if (CorpKind_) return true;
  dialogs_.showMessage(kChooseKind, messages::kInfo, MessageIcon::Warning);
  return false;
}

void TFrmMain::btnTestConnectClick() {
  if (!kindChosen()) return;
  if (check_->CheckDbPathLength()) check_->ConnectDatabase(*CorpKind_, kModeTest);
}

void TFrmMain::btnOKClick() {
  if (!kindChosen()) return;
  // A close asked for while the unpacking lets messages through waits for the import's end.
  struct Importing {
    TFrmMain& f;
    explicit Importing(TFrmMain& form) : f(form) { f.importing_ = true; }
    ~Importing() {
      f.importing_ = false;
      if (f.closeRequested_) {
        f.closeRequested_ = false;
        f.close();
      }
    }
  } importing(*this);
  ImportRun run{{DMData_.IBDatabase, *components_.IBQTest, *components_.IBQDB, CDS_Dat_},
                DMData_.IBTransaction,
                dialogs_,
                *this,
                AppDir_,
                [] { QCoreApplication::processEvents(); },
                {}};
  runImportRoad(*CorpKind_, FnE_Dat->fileName().toStdString(), *check_, run, dialogs_, *this);
}

void TFrmMain::btnCancelClick() { close(); }

void TFrmMain::SetInputEnabled(bool Enabled) {
  for (QWidget* w : {static_cast<QWidget*>(Panel3), static_cast<QWidget*>(Panel2), static_cast<QWidget*>(Panel1),
                     static_cast<QWidget*>(btnTestConnect), static_cast<QWidget*>(btnOK)})
    w->setEnabled(Enabled);
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  if (importing_) {
    closeRequested_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TFrmMain::centre() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    const QSize f = frameGeometry().size();
    move(s.x() + (s.width() - f.width()) / 2, s.y() + (s.height() - f.height()) / 2);
  }
}

void TFrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The frame's size is known once the window exists on the screen.
  if (!placed_) {
    placed_ = true;
    centre();
  }
}

void TFrmMain::focusReport() { FnE_Dat->setFocus(); }

void TFrmMain::lock() {
  dialogs_.setCursor(ScreenCursor::HourGlass);
  ProgressBar->reset();  // position 0, below the minimum of 1: the bar shows empty
  ProgressBar->show();
  SetInputEnabled(false);
  busy_ = true;
}

void TFrmMain::unlock() {
  busy_ = false;
  SetInputEnabled(true);
  ProgressBar->hide();
  dialogs_.setCursor(ScreenCursor::Default);
}

void TFrmMain::setMax(int max) { ProgressBar->setMaximum(max); }

void TFrmMain::setPosition(int position) {
  // The bar keeps a position inside its range, as the system's progress bar does.
  ProgressBar->setValue(std::clamp(position, ProgressBar->minimum(), ProgressBar->maximum()));
}

int TFrmMain::position() const { return ProgressBar->value(); }

}  // namespace halvoris
