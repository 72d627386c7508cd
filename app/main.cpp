/*
 * Builds the fixed-size Qt window and passes each user action to handlers_, which works the window
 * back through the small setters and getters below. The constructor makes the widgets first, then
 * the tab order, then the connections, and calls created() last, when every control can be used.
 * Closing takes one road: the close button and requestClose() both end in closeEvent, where
 * closeQuery() may refuse.
 */
#include "app/main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

#include "app/application.h"
#include "app/input_methods.h"

namespace halvoris {

namespace {
// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

TFrmMain::TFrmMain(TDMData& DMData, Dialogs& dialogs, FileChooser chooser)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      chooser_(chooser ? std::move(chooser) : FileChooser(chooseWithFileDialog)),
      handlers_(*this, DMData, dialogs) {
  setObjectName("FrmMain");
  setFont(designedFont());
  setFixedSize(554, 385);

  auto name = [](QWidget* w, const char* n) { w->setObjectName(QString::fromLatin1(n)); };

  // Each widget gets a parent, which deletes it; the member pointers own nothing. Geometry counts
  // from the parent's corner, not the window's.
  Panel1 = new TPanel(this);
  name(Panel1, "Panel1");
  Panel1->setGeometry(11, 211, 530, 100);
  GroupBox1 = new QGroupBox(QStringLiteral("请选择Halvoris数据库"), Panel1);
  name(GroupBox1, "GroupBox1");
  GroupBox1->setGeometry(15, 15, 500, 70);
  Label2 = new QLabel(QStringLiteral("本地数据库路径："), GroupBox1);
  name(Label2, "Label2");
  Label2->setGeometry(21, 32, 96, 12);
  DBFilename = new TFilenameEdit(GroupBox1);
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
  // The minimum is 1, so value 1 is an empty bar; setProgressMax later moves only the upper end.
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

  FnE_Dat = new TFilenameEdit(GroupBox2);
  name(FnE_Dat, "FnE_Dat");
  FnE_Dat->setGeometry(120, 28, 360, 21);

  Panel3 = new TPanel(this);
  name(Panel3, "Panel3");
  Panel3->setGeometry(11, 11, 530, 78);
  QStringList items;
  // The radio items follow the order of allKinds(), so an item index is a position in that list.
  for (Kind k : allKinds()) items << qs(kindCaption(k));
  RdGp_CorpType = new TRadioGroup(Panel3, QStringLiteral("请选择您的企业类型"), items, 5);
  name(RdGp_CorpType, "RdGp_CorpType");
  RdGp_CorpType->setGeometry(15, 11, 500, 53);
  // Done before onClick is attached below, so this selection reaches no handler.
  RdGp_CorpType->setItemIndex(0);  // the designed selection

  // Tab order of the window's children: Panel1, Panel2, ProgressBar, btnTestConnect, btnOK,
  // Panel3, btnCancel; each panel holds one focusable control.
  QWidget* chain[] = {DBFilename, FnE_Dat, btnTestConnect, btnOK};
  // setTabOrder links one pair at a time and the pairs must run front to back: DBFilename to
  // FnE_Dat, FnE_Dat to btnTestConnect, btnTestConnect to btnOK. Creation order alone would put
  // FnE_Dat after the buttons.
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) setTabOrder(chain[i], chain[i + 1]);
  QWidget* last = btnOK;
  for (int i = 0; i < RdGp_CorpType->count(); ++i) {
    setTabOrder(last, RdGp_CorpType->item(i));
    last = RdGp_CorpType->item(i);
  }
  setTabOrder(last, btnCancel);
  DBFilename->setFocus();

  RdGp_CorpType->onClick = [this] { handlers_.corpTypeClicked(); };
  DBFilename->onBrowse = [this] { handlers_.browseClicked(FileEdit::DBFilename); };
  FnE_Dat->onBrowse = [this] { handlers_.browseClicked(FileEdit::FnE_Dat); };
  connect(btnTestConnect, &QPushButton::clicked, this, [this] { handlers_.testConnectClicked(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { handlers_.okClicked(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { handlers_.cancelClicked(); });
  // btnCancel is the cancel button: Esc presses it.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // The shortcut belongs to the whole window, so Esc works wherever the focus is; while btnCancel
  // is disabled it does nothing.
  connect(esc, &QShortcut::activated, btnCancel, [this] {
    if (btnCancel->isEnabled()) btnCancel->click();
  });

  centre();
  // Stays last: the handlers may read or set any control from here on.
  handlers_.created();
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::setCaption(std::string_view text) { setWindowTitle(qs(text)); }
int TFrmMain::itemIndex() const { return RdGp_CorpType->itemIndex(); }
void TFrmMain::setItemIndex(int index) { RdGp_CorpType->setItemIndex(index); }
std::string TFrmMain::text(FileEdit e) const { return edit(e)->text().toStdString(); }
void TFrmMain::setText(FileEdit e, const std::string& text) { edit(e)->setText(QString::fromStdString(text)); }
void TFrmMain::setFocus(FileEdit e) { edit(e)->setFocus(); }

void TFrmMain::setEnabled(FormControl control, bool enabled) {
  QWidget* controls[] = {Panel1, Panel2, Panel3, btnTestConnect, btnOK, btnCancel};
  // The enumerator's value is the index, unchecked, so the array above must keep the order of
  // FormControl.
  controls[static_cast<int>(control)]->setEnabled(enabled);
}

void TFrmMain::setProgressVisible(bool visible) { ProgressBar->setVisible(visible); }
// QProgressBar::reset puts the value one below the minimum, so progressPosition() gives 0
// afterwards while the minimum is 1.
void TFrmMain::resetProgress() { ProgressBar->reset(); }
void TFrmMain::setProgressMax(int max) { ProgressBar->setMaximum(max); }
// QProgressBar ignores a value outside its range, so the maximum has to be set before larger
// positions.
void TFrmMain::setProgressPosition(int position) { ProgressBar->setValue(position); }
int TFrmMain::progressPosition() const { return ProgressBar->value(); }
void TFrmMain::resetInputMethods() { ResetInputMethods(this); }
void TFrmMain::requestClose() { close(); }
// Pending clicks and close requests are delivered too, so a handler can start inside a running
// one.
void TFrmMain::letMessagesThrough() { QCoreApplication::processEvents(); }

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
    const QSize f = frameGeometry().size();
    // Half of the space left over goes on each side: a frame 560 wide on a 1920 screen starts at
    // 680. The screen's own origin is added because it need not be zero.
    move(s.x() + (s.width() - f.width()) / 2, s.y() + (s.height() - f.height()) / 2);
  }
}

void TFrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The frame's size is known once the window exists on the screen.
  if (!placed_) {
    // Set once, so that hiding and showing the window later keeps the place the user moved it to.
    placed_ = true;
    centre();
  }
}

}  // namespace halvoris
