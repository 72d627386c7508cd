#include "app/qt/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>

#include "app/form/form_design.h"
#include "app/qt/application.h"
#include "app/qt/input_methods.h"

namespace halvoris::qt {

namespace {
// The view need not end in a NUL, so its size is passed along.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

TFrmMain::TFrmMain(TDMData& DMData, Dialogs& dialogs, FileChooser chooser)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      chooser_(chooser ? std::move(chooser) : FileChooser(chooseWithFileDialog)),
      handlers_(*this, DMData, dialogs) {
  setObjectName("FrmMain");
  setFont(designedFont());
  setFixedSize(design::kClientWidth, design::kClientHeight);

  // Named and placed as the design has them.
  auto place = [](QWidget* w, design::Control c) {
    const design::Placement& p = design::placement(c);
    w->setObjectName(qs(p.name));
    w->setGeometry(p.rect.x, p.rect.y, p.rect.width, p.rect.height);
  };
  auto caption = [](design::Control c) { return qs(design::placement(c).caption); };

  Panel1 = new TPanel(this, design::kPanelBorderWidth);
  place(Panel1, design::Panel1);
  GroupBox1 = new QGroupBox(caption(design::GroupBox1), Panel1);
  place(GroupBox1, design::GroupBox1);
  Label2 = new QLabel(caption(design::Label2), GroupBox1);
  place(Label2, design::Label2);
  DBFilename = new TFilenameEdit(GroupBox1);
  place(DBFilename, design::DBFilename);

  Panel2 = new TPanel(this, design::kPanelBorderWidth);
  place(Panel2, design::Panel2);
  GroupBox2 = new QGroupBox(caption(design::GroupBox2), Panel2);
  place(GroupBox2, design::GroupBox2);
  Label6 = new QLabel(caption(design::Label6), GroupBox2);
  place(Label6, design::Label6);

  ProgressBar = new QProgressBar(this);
  place(ProgressBar, design::ProgressBar);
  ProgressBar->setRange(1, 100);
  ProgressBar->setValue(1);
  ProgressBar->setTextVisible(false);
  ProgressBar->hide();

  btnTestConnect = new QPushButton(caption(design::btnTestConnect), this);
  place(btnTestConnect, design::btnTestConnect);
  btnOK = new QPushButton(caption(design::btnOK), this);
  place(btnOK, design::btnOK);
  btnCancel = new QPushButton(caption(design::btnCancel), this);
  place(btnCancel, design::btnCancel);

  FnE_Dat = new TFilenameEdit(GroupBox2);
  place(FnE_Dat, design::FnE_Dat);

  Panel3 = new TPanel(this, design::kPanelBorderWidth);
  place(Panel3, design::Panel3);
  QStringList items;
  for (Kind k : allKinds()) items << qs(kindCaption(k));
  RdGp_CorpType = new TRadioGroup(Panel3, caption(design::RdGp_CorpType), items, design::kCorpTypeColumns);
  place(RdGp_CorpType, design::RdGp_CorpType);
  RdGp_CorpType->setItemIndex(0);  // the designed selection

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

  RdGp_CorpType->onClick = [this] { handlers_.RdGp_CorpTypeClick(); };
  DBFilename->onBrowse = [this] { handlers_.browseClicked(FileEdit::DBFilename); };
  FnE_Dat->onBrowse = [this] { handlers_.browseClicked(FileEdit::FnE_Dat); };
  connect(btnTestConnect, &QPushButton::clicked, this, [this] { handlers_.btnTestConnectClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { handlers_.btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { handlers_.btnCancelClick(); });
  // btnCancel is the cancel button: Esc presses it.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, btnCancel, [this] {
    if (btnCancel->isEnabled()) btnCancel->click();
  });

  // Log-off or shut-down: a running import is cancelled without asking, before the session goes.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { handlers_.sessionEnds(StopCause::LogOff); });

  centre();
  handlers_.FormCreate();
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::setCaption(std::string_view text) { setWindowTitle(qs(text)); }
int TFrmMain::itemIndex() const { return RdGp_CorpType->itemIndex(); }
void TFrmMain::setItemIndex(int index) { RdGp_CorpType->setItemIndex(index); }
std::string TFrmMain::text(FileEdit e) const { return edit(e)->text().toStdString(); }
void TFrmMain::setText(FileEdit e, const std::string& text) { edit(e)->setText(QString::fromStdString(text)); }
void TFrmMain::setFocus(FileEdit e) { edit(e)->setFocus(); }

void TFrmMain::setEnabled(FormControl control, bool enabled) {
  // Indexed by the value of FormControl, so this order must match the enumerators. Disabling a
  // panel also disables the controls inside it.
  QWidget* controls[] = {Panel1, Panel2, Panel3, btnTestConnect, btnOK, btnCancel};
  controls[static_cast<int>(control)]->setEnabled(enabled);
}

void TFrmMain::setProgressVisible(bool visible) { ProgressBar->setVisible(visible); }
void TFrmMain::resetProgress() { ProgressBar->reset(); }
void TFrmMain::setProgressMax(int max) { ProgressBar->setMaximum(max); }
void TFrmMain::setProgressPosition(int position) { ProgressBar->setValue(position); }
int TFrmMain::progressPosition() const { return ProgressBar->value(); }
void TFrmMain::resetInputMethods() { ResetInputMethods(this); }
void TFrmMain::requestClose() { close(); }
void TFrmMain::wake() {
  QMetaObject::invokeMethod(
      this, [this] { handlers_.runPosted(); }, Qt::QueuedConnection);
}

void TFrmMain::processMessagesUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::string TFrmMain::chooseFile(const FileDialogRequest& r) {
  return chooser_({this, qs(r.title), dialogFilter(qs(r.filter)), QString::fromStdString(r.folder)}).toStdString();
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  // An ignored close event leaves the window open.
  if (!handlers_.closeQuery()) return event->ignore();
  QWidget::closeEvent(event);
}

void TFrmMain::centre() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    // Before the first show this size lacks the frame, which is why showEvent centres again. A 500
    // x 300 frame on a 1920 x 1080 screen at 0,0 lands at 710,390.
    const QSize f = frameGeometry().size();
    move(s.x() + (s.width() - f.width()) / 2, s.y() + (s.height() - f.height()) / 2);
  }
}

void TFrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The frame's size is known once the window exists on the screen.
  if (!placed_) {
    // Only the first show centres; later ones keep the place the user chose.
    placed_ = true;
    centre();
  }
}

}  // namespace halvoris::qt
