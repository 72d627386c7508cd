// The window's handlers away from the database: start-up detection, the kind selection, the
// buttons without a kind, the input methods and the general error handling.

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "app/app_texts.h"
#include "app/application.h"
#include "app/input_methods.h"
#include "app/qt_dialogs.h"
#include "common/app_dir.h"
#include "window_fixture.h"

namespace halvoris::test {
namespace {

// These tests drive the real window with simulated clicks and compare its fields, the registry and
// the recorded message boxes with what is expected. A window test fills the registry first and
// then calls open(), because the preselection and the first path load happen during opening. The
// later tests need no window: they check the error text rule, the application's catch-all for
// exceptions, the reset of input methods and the Qt dialogs. The dialogs recorded for the
// application object outlive a single test, so the test that fills them also empties them.
struct Edition {
  const char* key;
  const char* dbLocPath;  // nullptr: the key without the value
};

// One registry state and the window expected from it. An empty path means that the edit stays
// empty.
struct DetectionCase {
  const char* name;
  std::vector<Edition> editions;
  int selected;  // radio item, -1 for none
  const char* path;
  std::vector<const char*> keysAfter;  // edition keys that exist afterwards
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of DetectionCase;
// failures then show the case name instead of raw bytes.
void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

class Detection : public WindowTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(Detection, PreselectsTheFirstInstalledEdition) {
  const DetectionCase& c = GetParam();
  // A null path creates the bare key, which is a different state from a key whose value is empty.
  for (const Edition& e : c.editions) e.dbLocPath ? registry.set(e.key, "DBLocPath", e.dbLocPath) : registry.set(e.key);
  open();
  EXPECT_EQ(w->RdGp_CorpType->itemIndex(), c.selected);
  // Items count from 0 and kinds from 1, so item 4 stands for kind 5, and -1 for no kind at all.
  if (c.selected < 0)
    EXPECT_FALSE(w->CorpKind());
  else
    EXPECT_EQ(w->CorpKind(), Kind::fromNumber(c.selected + 1));
  EXPECT_EQ(utf8(w->DBFilename->text()), c.path);
  EXPECT_TRUE(registryKeyExists());
  // Going through all kinds also catches a key that the detection created for a kind it merely
  // looked at.
  for (Kind k : allKinds()) {
    const bool expected = std::find(c.keysAfter.begin(), c.keysAfter.end(), SystemKeys(k)) != c.keysAfter.end();
    EXPECT_EQ(registryKeyExists(SystemKeys(k)), expected) << SystemKeys(k);
  }
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(w->AppDir(), executableDir());
  expectIdle();
}

// Kinds2And4 writes kind 4 first and still expects item 1, so kind order decides and not the order
// of writing. Kind1Trimmed has blanks in front and a tab behind, and both must go.
// Kind5WithoutPath shows that the key alone is enough for a selection.
INSTANTIATE_TEST_SUITE_P(
    Registry, Detection,
    ::testing::Values(DetectionCase{"NoEdition", {}, -1, "", {}},
                      DetectionCase{"Kinds2And4",
                                    {{"Solberk", "/data/jj.gdb"}, {"Brennick", "/data/wy.gdb"}},
                                    1,
                                    "/data/wy.gdb",
                                    {"Brennick", "Solberk"}},
                      DetectionCase{"Kind1Trimmed", {{"Tamsik", "  /data/kf.gdb\t"}}, 0, "/data/kf.gdb", {"Tamsik"}},
                      DetectionCase{"Kind5WithoutPath", {{"Draventi", nullptr}}, 4, "", {"Draventi"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, SelectingAKindReplacesThePathAndLeavesItsKey) {
  registry.set("Tamsik", "DBLocPath", "/data/kf.gdb");
  registry.set("Brennick", "DBLocPath", "/data/wy.gdb");
  open();
  // Typed text must not survive a change of kind, so the edit is filled before the click.
  w->DBFilename->setText("typed by the user");
  QTest::mouseClick(w->RdGp_CorpType->item(1), Qt::LeftButton);
  EXPECT_EQ(w->CorpKind(), Kind::Prop);
  EXPECT_EQ(utf8(w->DBFilename->text()), "/data/wy.gdb");
  // A kind without "DBLocPath" empties the edit, and its key is there at the next start.
  EXPECT_FALSE(registryKeyExists("Varneth"));
  QTest::mouseClick(w->RdGp_CorpType->item(2), Qt::LeftButton);
  EXPECT_EQ(w->CorpKind(), Kind::Appr);
  EXPECT_EQ(utf8(w->DBFilename->text()), "");
  EXPECT_TRUE(registryKeyExists("Varneth"));
  // Closing both and opening again on the same registry plays the part of a program restart.
  w.reset();
  dm.reset();
  open();
  EXPECT_EQ(w->CorpKind(), Kind::Dev);  // the first in kind order still wins
}

TEST_F(WindowTest, ButtonsWithoutAKindAskForOneAndLookNothingUp) {
  open();
  ASSERT_FALSE(w->CorpKind());
  // A snapshot of the whole registry shows that neither button left a new key or value behind.
  const std::string before = registry.contents();
  QTest::mouseClick(w->btnTestConnect, Qt::LeftButton);
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  const testkit::Box chooseKind{"请选择您的企业类型", "信息", MessageIcon::Warning, false};
  EXPECT_EQ(dialogs.boxes, (std::vector<testkit::Box>{chooseKind, chooseKind}));
  EXPECT_EQ(registry.contents(), before);
  EXPECT_FALSE(dm->connected());
  expectIdle();
}

TEST_F(WindowTest, AnErrorWhileLoadingThePathShowsOnceAndTheWindowStaysUsable) {
  // A number where a string is expected makes the read of the path fail.
  registry.setRaw("Brennick", "\"DBLocPath\"=dword:00000001");
  registry.set("Varneth", "DBLocPath", "/data/gj.gdb");
  open();
  const testkit::Box error{"Invalid data type for 'DBLocPath'", "Halvoris企业版导库程序", MessageIcon::Error, false};
  // The click inside the selection fails; the creation's own load after it never runs.
  EXPECT_EQ(dialogs.boxes, std::vector<testkit::Box>{error});
  // The selection stands although its path could not be loaded, so item and kind still agree.
  EXPECT_EQ(w->RdGp_CorpType->itemIndex(), 1);
  EXPECT_EQ(w->CorpKind(), Kind::Prop);
  EXPECT_EQ(utf8(w->DBFilename->text()), "");
  EXPECT_EQ(utf8(w->windowTitle()), "Halvoris企业版导库程序");

  QTest::mouseClick(w->RdGp_CorpType->item(2), Qt::LeftButton);
  EXPECT_EQ(utf8(w->DBFilename->text()), "/data/gj.gdb");
  QTest::mouseClick(w->RdGp_CorpType->item(1), Qt::LeftButton);
  // Coming back to the broken kind reports the error again: two boxes in all, since the good kind
  // in between adds none.
  EXPECT_EQ(dialogs.boxes, (std::vector<testkit::Box>{error, error}));
  EXPECT_EQ(w->CorpKind(), Kind::Prop);
  expectIdle();
}

TEST_F(WindowTest, AnErrorInTheImportButtonLeavesTheWindowIdle) {
  // The path needs "AppPath" in front, and that setting is not a string.
  registry.set("Tamsik", "DBLocPath", "relative.gdb");
  registry.setRaw("Tamsik", "\"AppPath\"=dword:00000001");
  open();
  w->FnE_Dat->setText("/data/K0001.dat");
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  // The assertion stops the test here if there is no box, as the next lines index the first one.
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "Invalid data type for 'AppPath'");
  EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Error);
  EXPECT_FALSE(dm->connected());
  expectIdle();
  // The window is shown first so that the last check proves the button closed it, not that it was
  // never visible.
  showWindow();
  QTest::mouseClick(w->btnCancel, Qt::LeftButton);
  EXPECT_FALSE(w->isVisible());
}

// The last character decides: '?' (63) sorts after '.' (46) and gets a full stop, while '.' itself
// and ')' (41) do not. Empty text has no last character and stays empty.
TEST(ErrorBoxText, FullStopAfterALaterCharacter) {
  EXPECT_EQ(errorBoxText("File not found"), "File not found.");
  EXPECT_EQ(errorBoxText("Done."), "Done.");
  EXPECT_EQ(errorBoxText("Is it?"), "Is it?.");
  EXPECT_EQ(errorBoxText("a (b)"), "a (b)");  // ')' sorts before '.'
  // The bytes of this character lie above 127, so a comparison as signed char would put them
  // before '.' and lose the full stop.
  EXPECT_EQ(errorBoxText("出错"), "出错.");
  EXPECT_EQ(errorBoxText(""), "");
}

// An object whose events fail, for the application object's last stop.
class Failing : public QObject {
 public:
  bool event(QEvent* e) override {
    // Other event types go to the base class, so the object otherwise behaves like a normal one.
    if (e->type() == QEvent::User) throw std::runtime_error("Access violation");
    return QObject::event(e);
  }
};

TEST(GeneralErrorHandling, AnErrorLetOutOfAnEventIsShownAndGoesNoFurther) {
  Failing target;
  // sendEvent leaves the event with the caller, so it can live on the stack; postEvent takes
  // ownership, which is why the later one comes from new.
  QEvent event(QEvent::User);
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&target, &event));
  EXPECT_EQ(applicationDialogs().boxes,
            (std::vector<testkit::Box>{{"Access violation.", "Halvoris企业版导库程序", MessageIcon::Error, false}}));
  // Posted events take the same road, and the loop runs on.
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  // The posted event is delivered here; without this call the count below would still be 1.
  QCoreApplication::processEvents();
  EXPECT_EQ(applicationDialogs().boxes.size(), 2u);
  // The recorder is shared, so boxes left here would turn up in other tests.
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
  // Starts with input methods switched off, so the reset has to switch them on again as well as
  // clear the hints.
  closed->setAttribute(Qt::WA_InputMethodEnabled, false);
  // The hints start out non-empty, otherwise a reset that did nothing would pass.
  for (QWidget* x : std::initializer_list<QWidget*>{edit, memo, combo, spin, list, button, closed})
    x->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);

  ResetInputMethods(&form);
  for (QWidget* x : std::initializer_list<QWidget*>{edit, memo, combo, spin, list, closed})
    EXPECT_EQ(x->inputMethodHints(), Qt::ImhNone) << x->metaObject()->className();
  // The list is left out here: its hints are cleared, but nothing is asked of its attribute.
  for (QWidget* x : std::initializer_list<QWidget*>{edit, memo, combo, spin, closed})
    EXPECT_TRUE(x->testAttribute(Qt::WA_InputMethodEnabled)) << x->metaObject()->className();
  EXPECT_EQ(button->inputMethodHints(), Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
}

TEST(QtDialogs, WithoutAScreenBoxesGoToStandardErrorAndQuestionsAreAnsweredNo) {
  ASSERT_TRUE(headlessPlatform());
  QtDialogs dialogs;
  ::testing::internal::CaptureStderr();
  dialogs.showMessage("成功连接到数据库。", "信息", MessageIcon::Warning);
  const bool answer = dialogs.askYesNo("是否导入？", "警告", MessageIcon::Warning);
  // Each box becomes one line of title, colon and text; the icon leaves no trace.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "信息: 成功连接到数据库。\n警告: 是否导入？\n");
  // With nobody to answer, a question must not start the import.
  EXPECT_FALSE(answer);
}

TEST(QtDialogs, TheDetailFollowsTheMessageLineByLine) {
  QtDialogs dialogs;
  ::testing::internal::CaptureStderr();
  dialogs.showMessage("插入数据出错，数据导入失败！", "信息", MessageIcon::Information, {"表 TB_A", "第 3 行"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "信息: 插入数据出错，数据导入失败！\n详细信息: 表 TB_A\n详细信息: 第 3 行\n");

  // On a screen the same lines sit behind the details button; the message itself is unchanged.
  const auto box = messageBox("插入数据出错，数据导入失败！", "信息", MessageIcon::Information, {"表 TB_A", "第 3 行"});
  EXPECT_EQ(box->text(), QStringLiteral("插入数据出错，数据导入失败！"));
  EXPECT_EQ(box->detailedText(), QStringLiteral("表 TB_A\n第 3 行"));
  // An empty detail list must leave the detailed text empty, since Qt adds the details button when
  // there is some.
  EXPECT_TRUE(messageBox("数据导入成功！", "信息", MessageIcon::Information, {})->detailedText().isEmpty());
}

TEST(QtDialogs, HourglassCoversTheProgramUntilDefault) {
  QtDialogs dialogs;
  dialogs.setCursor(ScreenCursor::HourGlass);
  // Qt keeps override cursors on a stack. The hourglass is set twice and reset once, and the
  // single Default must still leave no override behind.
  dialogs.setCursor(ScreenCursor::HourGlass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  dialogs.setCursor(ScreenCursor::Default);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace halvoris::test
