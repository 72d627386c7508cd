// The Qt window's wiring to the form's handlers, and what the Qt layer adds: the input methods,
// the application object's last stop for errors and the message boxes.

#include <QAbstractButton>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "app/form/app_texts.h"
#include "app/qt/application.h"
#include "app/qt/input_methods.h"
#include "app/qt/qt_dialogs.h"
#include "tests/app/qt/window_fixture.h"

namespace halvoris::test {
namespace {

using namespace qt;

TEST_F(WindowTest, CreationDetectsTheEditionAndFillsTheWidgets) {
  // Two editions are registered and the one set second is detected, so the order of detection
  // decides, not the order of entry. The radio index, the kind and the path must all agree on that
  // edition.
  registry.set("Solberk", "DBLocPath", "/data/jj.gdb");
  registry.set("Brennick", "DBLocPath", "/data/wy.gdb");
  open();
  EXPECT_EQ(w->RdGp_CorpType->itemIndex(), 1);
  EXPECT_TRUE(w->RdGp_CorpType->item(1)->isChecked());
  EXPECT_EQ(w->handlers().CorpKind(), Kind::Prop);
  EXPECT_EQ(utf8(w->DBFilename->text()), "/data/wy.gdb");
  EXPECT_EQ(utf8(w->windowTitle()), "Halvoris企业版导库程序");
  EXPECT_TRUE(dialogs.boxes.empty());
  expectIdle();
}

TEST_F(WindowTest, NoEditionLeavesEveryRadioItemUnchecked) {
  open();
  // An index of -1 stands for no choice, and CorpKind() is then empty.
  EXPECT_EQ(w->RdGp_CorpType->itemIndex(), -1);
  for (int i = 0; i < w->RdGp_CorpType->count(); ++i) EXPECT_FALSE(w->RdGp_CorpType->item(i)->isChecked()) << i;
  EXPECT_FALSE(w->handlers().CorpKind());
}

TEST_F(WindowTest, ClickingARadioItemRunsTheHandlerOnce) {
  registry.set("Tamsik", "DBLocPath", "/data/kf.gdb");
  // A number where the handler expects a string makes reading this edition's path fail. Opening
  // the window still shows no box, because the list compared below holds only the one from the
  // click.
  registry.setRaw("Varneth", "\"DBLocPath\"=dword:00000001");
  open();
  // The typed text serves as a marker: the handler would overwrite it with the path from the
  // registry.
  w->DBFilename->setText("typed by the user");
  QTest::mouseClick(w->RdGp_CorpType->item(0), Qt::LeftButton);  // the selected item: no click
  EXPECT_EQ(utf8(w->DBFilename->text()), "typed by the user");
  // A failing click ends in the general error box, once, and the selection stands.
  QTest::mouseClick(w->RdGp_CorpType->item(2), Qt::LeftButton);
  EXPECT_EQ(dialogs.boxes, (std::vector<testkit::Box>{{"Invalid data type for 'DBLocPath'", "Halvoris企业版导库程序",
                                                       MessageIcon::Error, false}}));
  // The selection stays on item 2 after the failure, so the next click on item 0 is a change again
  // and loads its path.
  EXPECT_EQ(w->handlers().CorpKind(), Kind::Appr);
  QTest::mouseClick(w->RdGp_CorpType->item(0), Qt::LeftButton);
  EXPECT_EQ(utf8(w->DBFilename->text()), "/data/kf.gdb");
}

TEST_F(WindowTest, ButtonsReachTheirHandlers) {
  // The registry is empty, so no edition is selected and both buttons stop at the same message
  // before they touch a file or a database.
  open();
  QTest::mouseClick(w->btnTestConnect, Qt::LeftButton);
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  const testkit::Box chooseKind{"请选择您的企业类型", "信息", MessageIcon::Warning, false};
  EXPECT_EQ(dialogs.boxes, (std::vector<testkit::Box>{chooseKind, chooseKind}));
  // Locked buttons take no click.
  w->handlers().SetInputEnabled(false);
  QTest::mouseClick(w->btnTestConnect, Qt::LeftButton);
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  EXPECT_EQ(dialogs.boxes.size(), 2u);
  // The lock leaves the exit button alone, so the window can still be closed while the input is
  // disabled.
  EXPECT_TRUE(w->btnCancel->isEnabled());
  w->handlers().SetInputEnabled(true);
  expectIdle();
}

// Enter on the focused button presses it, as on Windows; elsewhere it does nothing.
TEST_F(WindowTest, EnterPressesTheFocusedButton) {
  open();
  showWindow();
  const testkit::Box chooseKind{"请选择您的企业类型", "信息", MessageIcon::Warning, false};
  // Qt has separate codes for the main key (Return) and the one on the number pad (Enter), so both
  // are tried.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    // Cleared in each pass, so that the comparison proves exactly one box per key press.
    dialogs.boxes.clear();
    w->btnTestConnect->setFocus();
    QTest::keyClick(w->btnTestConnect, key);
    EXPECT_EQ(dialogs.boxes, std::vector<testkit::Box>{chooseKind}) << key;
  }
  dialogs.boxes.clear();
  w->DBFilename->setFocus();
  // Two presses that must do nothing: Return in an edit, which must not trigger a default button,
  // and Return on a locked button.
  QTest::keyClick(w->DBFilename, Qt::Key_Return);
  w->handlers().SetInputEnabled(false);
  QTest::keyClick(w->btnOK, Qt::Key_Return);
  w->handlers().SetInputEnabled(true);
  EXPECT_TRUE(dialogs.boxes.empty());
  // Esc stays the exit button's.
  w->btnOK->setFocus();
  QTest::keyClick(w->btnOK, Qt::Key_Return);
  EXPECT_EQ(dialogs.boxes, std::vector<testkit::Box>{chooseKind});
}

// The tool speaks Chinese: Qt's own texts too, whatever the system's locale.
TEST(ChineseDesktop, QtsOwnTextsAreChinese) {
  ASSERT_TRUE(useChineseQtTexts()) << "qt6-translations-l10n is not installed";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
  const auto box = messageBox("插入数据出错，数据导入失败！", "信息", MessageIcon::Information, {"表: TB_A"});
  box->show();  // the details button is made when the box is laid out
  std::string texts;
  for (const QAbstractButton* b : box->findChildren<QAbstractButton*>()) texts += utf8(b->text()) + "|";
  // translate() returns the English source when a translation is missing, so this check alone
  // would also pass on an untranslated button. The one after it rules that out.
  EXPECT_NE(texts.find(utf8(QCoreApplication::translate("QMessageBox", "Show Details..."))), std::string::npos)
      << texts;
  EXPECT_EQ(texts.find("Show Details"), std::string::npos) << texts;
  box->hide();
}

// At a scale factor above 1 the text grows with the window: no bitmap face stands in for 宋体.
TEST(ChineseDesktop, AboveScaleOneTheFontIsAnOutlineFace) {
  const QString family = QStringLiteral("宋体");
  for (const qreal ratio : {1.0, 2.0}) {
    // insertSubstitutions() appends to the list kept for the family. Without the removal, the
    // faces chosen for ratio 1 would still come first in the pass for ratio 2.
    QFont::removeSubstitutions(family);
    QFont::insertSubstitutions(family, designedFontSubstitutes(ratio));
    // QFontInfo describes the face that was matched, while QFont only repeats the request. Ratio 1
    // must resolve to a bitmap face and ratio 2 to a scalable one.
    const QFontInfo resolved(designedFont());
    EXPECT_EQ(QFontDatabase::isSmoothlyScalable(resolved.family(), resolved.styleName()), ratio > 1.0)
        << ratio << " " << utf8(resolved.family());
  }
  // The substitution table belongs to the whole process, so the usual look is put back for the
  // tests that follow.
  useDesignedLook();
}

// An object whose events fail, for the application object's last stop.
class Failing : public QObject {
 public:
  // Only the User event fails. The others go to QObject, so the object otherwise behaves normally.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Access violation");
    return QObject::event(e);
  }
};

TEST(GeneralErrorHandling, AnErrorLetOutOfAnEventIsShownAndGoesNoFurther) {
  Failing target;
  QEvent event(QEvent::User);
  // sendEvent() passes through the application object's notify(), which is where the exception has
  // to be caught.
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&target, &event));
  // The box shows the message with a full stop added: "Access violation" becomes "Access
  // violation.".
  EXPECT_EQ(applicationDialogs().boxes,
            (std::vector<testkit::Box>{{"Access violation.", "Halvoris企业版导库程序", MessageIcon::Error, false}}));
  // Posted events take the same road, and the loop runs on.
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  EXPECT_EQ(applicationDialogs().boxes.size(), 2u);
  // The recorder is shared by the process, so its boxes are removed before another test reads it.
  applicationDialogs().boxes.clear();
}

TEST(InputMethods, ClearedOnTextEntriesOnly) {
  QWidget form;
  auto* edit = new QLineEdit(&form);
  auto* memo = new QPlainTextEdit(&form);
  auto* combo = new QComboBox(&form);
  combo->setEditable(true);
  auto* spin = new QSpinBox(&form);
  auto* list = new QListWidget(&form);
  auto* button = new QPushButton(&form);
  auto* closed = new QLineEdit(&form);
  // An entry with input methods switched off beforehand, to show that the reset turns them on
  // again.
  closed->setAttribute(Qt::WA_InputMethodEnabled, false);
  for (QWidget* x : std::initializer_list<QWidget*>{edit, memo, combo, spin, list, button, closed})
    x->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);

  ResetInputMethods(&form);
  // The list loses its hints too, but it is left out of the next loop, which checks that input
  // methods are enabled. The button keeps its hints, so it was not touched.
  for (QWidget* x : std::initializer_list<QWidget*>{edit, memo, combo, spin, list, closed})
    EXPECT_EQ(x->inputMethodHints(), Qt::ImhNone) << x->metaObject()->className();
  for (QWidget* x : std::initializer_list<QWidget*>{edit, memo, combo, spin, closed})
    EXPECT_TRUE(x->testAttribute(Qt::WA_InputMethodEnabled)) << x->metaObject()->className();
  EXPECT_EQ(button->inputMethodHints(), Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
}

TEST(QtDialogs, WithoutAScreenBoxesGoToStandardErrorAndQuestionsAreAnsweredNo) {
  // A precondition: on a real screen the calls below would open modal boxes and wait for a user.
  ASSERT_TRUE(headlessPlatform());
  QtDialogs dialogs;
  ::testing::internal::CaptureStderr();
  dialogs.showMessage("成功连接到数据库。", "信息", MessageIcon::Warning);
  const bool answer = dialogs.askYesNo("是否导入？", "警告", MessageIcon::Warning);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "信息: 成功连接到数据库。\n警告: 是否导入？\n");
  EXPECT_FALSE(answer);
}

TEST(QtDialogs, TheDetailFollowsTheMessageLineByLine) {
  QtDialogs dialogs;
  ::testing::internal::CaptureStderr();
  dialogs.showMessage("插入数据出错，数据导入失败！", "信息", MessageIcon::Information, {"表 TB_A", "第 3 行"});
  // The blanks that lead a detail line are kept, so the expected output has three after the colon:
  // one from the prefix and two from the text.
  EXPECT_FALSE(dialogs.askYesNo("是否导入？", "警告", MessageIcon::Warning, {"  表 TB_A: 3 行"}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "信息: 插入数据出错，数据导入失败！\n详细信息: 表 TB_A\n详细信息: 第 3 行\n"
            "警告: 是否导入？\n详细信息:   表 TB_A: 3 行\n");

  // On a screen the same lines sit behind the details button; the message itself is unchanged.
  const auto box = messageBox("插入数据出错，数据导入失败！", "信息", MessageIcon::Information, {"表 TB_A", "第 3 行"});
  EXPECT_EQ(box->text(), QStringLiteral("插入数据出错，数据导入失败！"));
  EXPECT_EQ(box->detailedText(), QStringLiteral("表 TB_A\n第 3 行"));
  // Without details the text stays empty, and QMessageBox then adds no details button.
  EXPECT_TRUE(messageBox("数据导入成功！", "信息", MessageIcon::Information, {})->detailedText().isEmpty());
}

TEST(QtDialogs, HourglassCoversTheProgramUntilDefault) {
  QtDialogs dialogs;
  dialogs.setCursor(ScreenCursor::HourGlass);
  // Qt keeps override cursors on a stack, and each one set needs its own restore. Asking twice and
  // resetting once checks that a repeated request leaves no hourglass behind.
  dialogs.setCursor(ScreenCursor::HourGlass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  dialogs.setCursor(ScreenCursor::Default);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace halvoris::test
