// The main window as designed: controls, positions, texts, window settings, tab order, Esc.

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>
#include <set>

#include "app/qt/application.h"
#include "tests/app/qt/window_fixture.h"

namespace halvoris::test {
namespace {

using namespace qt;

// One row of the designed layout. The geometry is relative to the named parent, as
// QWidget::geometry() reports it, so offsets add up: FnE_Dat at x 120 in GroupBox2 (15) in Panel2
// (11) lies at x 146 in the window.
struct ControlCase {
  const char* name;
  const char* parent;
  QRect geometry;
  const char* text;  // caption; nullptr for controls without one
};

// GoogleTest finds this by argument-dependent lookup and prints the control's name for a failing
// case, instead of the bytes of the struct.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

// Each cast fails with a null pointer for a widget of another class, so a widget that is none of
// the three gives a null string. The font test skips such widgets by testing for an empty text.
QString captionOf(QWidget* w) {
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
  return {};
}

// WindowTest already brings in the GoogleTest fixture base, so the parameter comes from
// WithParamInterface. TestWithParam would add that base a second time.
class Control : public WindowTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Control, SitsWhereDesignedWithItsCaption) {
  open();
  const ControlCase& c = GetParam();
  // findChild searches the whole tree below the window, so a control in the wrong panel is still
  // found. That is why the parent's name is checked separately.
  auto* control = w->findChild<QWidget*>(c.name);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(utf8(control->parentWidget()->objectName()), c.parent);
  EXPECT_EQ(control->geometry(), c.geometry);
  // A null text means the control has no caption to check. It must not reach the comparison, where
  // a null pointer would be read as a string.
  if (c.text) {
    EXPECT_EQ(utf8(captionOf(control)), c.text);
  }
}

// The rows stack with gaps of 11: Panel3 ends at 11 + 78 = 89, Panel2 starts at 100, Panel1 at
// 211, the bar at 322 and the buttons at 348. A change of one height therefore moves each row
// below it. The control's name becomes the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Design, Control,
    ::testing::Values(ControlCase{"Panel3", "FrmMain", {11, 11, 530, 78}, nullptr},
                      ControlCase{"RdGp_CorpType", "Panel3", {15, 11, 500, 53}, "请选择您的企业类型"},
                      ControlCase{"Panel2", "FrmMain", {11, 100, 530, 100}, nullptr},
                      ControlCase{"GroupBox2", "Panel2", {15, 15, 500, 70}, "请选择要导入的上报数据文件"},
                      ControlCase{"Label6", "GroupBox2", {21, 32, 84, 12}, "上报数据文件："},
                      ControlCase{"FnE_Dat", "GroupBox2", {120, 28, 360, 21}, nullptr},
                      ControlCase{"Panel1", "FrmMain", {11, 211, 530, 100}, nullptr},
                      ControlCase{"GroupBox1", "Panel1", {15, 15, 500, 70}, "请选择Halvoris数据库"},
                      ControlCase{"Label2", "GroupBox1", {21, 32, 96, 12}, "本地数据库路径："},
                      ControlCase{"DBFilename", "GroupBox1", {120, 28, 360, 21}, nullptr},
                      ControlCase{"ProgressBar", "FrmMain", {11, 322, 530, 15}, nullptr},
                      ControlCase{"btnTestConnect", "FrmMain", {11, 348, 103, 27}, "测试连接数据库"},
                      ControlCase{"btnOK", "FrmMain", {348, 348, 85, 27}, "数据导入"},
                      ControlCase{"btnCancel", "FrmMain", {456, 348, 85, 27}, "退出"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, WindowIsFixedCentredAndTitled) {
  open();
  showWindow();
  EXPECT_EQ(utf8(w->windowTitle()), "Halvoris企业版导库程序");
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(w->size(), QSize(554, 385));
  EXPECT_EQ(w->minimumSize(), QSize(554, 385));
  EXPECT_EQ(w->maximumSize(), QSize(554, 385));
  const Qt::WindowFlags f = w->windowFlags();
  EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(f & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Centred to the pixel that integer halves allow.
  const QRect g = w->frameGeometry();
  // The two margins may differ by one. On a screen 801 wide the window of 554, taken without a
  // frame, leaves 247 pixels, which split into 123 and 124.
  EXPECT_LE(std::abs((g.left() - screen.left()) - (screen.right() - g.right())), 1) << g.left() << " " << g.right();
  EXPECT_LE(std::abs((g.top() - screen.top()) - (screen.bottom() - g.bottom())), 1)
      << g.top() << " " << g.bottom() << " " << screen.height();
}

TEST_F(WindowTest, ChineseTextsRenderInTheDesignedFont) {
  open();
  // family() returns the name that was asked for, even when another font stands in for it. The
  // glyph check below is what shows that the characters can be drawn.
  EXPECT_EQ(utf8(w->font().family()), "宋体");
  EXPECT_EQ(w->font().pixelSize(), 12);
  // Every glyph of every caption comes from a font that has it: no boxes.
  for (QWidget* c : w->findChildren<QWidget*>()) {
    const QString text = captionOf(c);
    if (text.isEmpty()) continue;
    // Laying the text out makes Qt pick fallback fonts as it would for painting, so each glyph run
    // names the font really used. Without createLine() there would be no runs, and the loop below
    // would pass without checking anything.
    QTextLayout layout(text, c->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
      const QRawFont font = run.rawFont();
      // Glyph index 0 is the font's sign for a missing character.
      for (quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << utf8(text) << " in " << utf8(font.familyName());
    }
  }
}

TEST_F(WindowTest, ProgressBarAndRadioGroupAsDesigned) {
  open();
  EXPECT_EQ(w->ProgressBar->minimum(), 1);
  EXPECT_EQ(w->ProgressBar->maximum(), 100);
  EXPECT_EQ(w->ProgressBar->value(), 1);
  // isHidden() asks about the bar's own state. isVisible() would be false here in any case, since
  // the window has not been shown.
  EXPECT_TRUE(w->ProgressBar->isHidden());

  const char* items[] = {"开发企业", "物业企业", "估价机构", "经济机构", "拆迁企业"};
  ASSERT_EQ(w->RdGp_CorpType->count(), 5);
  EXPECT_EQ(w->RdGp_CorpType->columns(), 5);
  // Five columns in one row, inside the group.
  for (int i = 0; i < 5; ++i) {
    QRadioButton* b = w->RdGp_CorpType->item(i);
    EXPECT_EQ(utf8(b->text()), items[i]);
    EXPECT_EQ(b->y(), w->RdGp_CorpType->item(0)->y());
    if (i > 0) {
      EXPECT_GE(b->x(), w->RdGp_CorpType->item(i - 1)->geometry().right());
    }
    // rect() is in the group's own coordinates, as the buttons' positions are. geometry() would be
    // offset by the group's place in its panel.
    EXPECT_TRUE(w->RdGp_CorpType->rect().contains(b->geometry())) << i;
  }
}

TEST_F(WindowTest, TabOrderStartsAtTheDatabasePath) {
  open();
  showWindow();
  EXPECT_EQ(QApplication::focusWidget(), w->DBFilename);
  std::vector<QWidget*> order;
  QWidget* c = w->DBFilename;
  // The focus chain is a ring through all the window's widgets, including those Tab skips, so the
  // walk filters them and stops when it is back at the path edit. It follows the chain itself and
  // presses no keys.
  do {
    if ((c->focusPolicy() & Qt::TabFocus) && c->isVisibleTo(w.get()) && c != w.get()) order.push_back(c);
    c = c->nextInFocusChain();
  } while (c != w->DBFilename);
  // The browse buttons are not listed: one that took Tab focus would fail the comparison.
  std::vector<QWidget*> expected{w->DBFilename, w->FnE_Dat, w->btnTestConnect, w->btnOK};
  for (int i = 0; i < 5; ++i) expected.push_back(w->RdGp_CorpType->item(i));
  expected.push_back(w->btnCancel);
  EXPECT_EQ(order, expected);
}

TEST_F(WindowTest, EscapeClosesTheWindow) {
  open();
  showWindow();
  // The key goes to an edit rather than to the window, so Esc has to work from inside a control.
  // The empty box list afterwards shows that closing asks no question.
  QTest::keyClick(w->FnE_Dat, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WindowTest, ExitButtonClosesTheWindow) {
  open();
  showWindow();
  QTest::mouseClick(w->btnCancel, Qt::LeftButton);
  EXPECT_FALSE(w->isVisible());
}

TEST(ProgramIcon, IsThirtyTwoPixelsInSixteenColours) {
  const QImage image = programIcon().pixmap(32, 32).toImage();
  EXPECT_EQ(image.size(), QSize(32, 32));
  // pixel() includes the alpha value, so a transparent pixel counts as a colour of its own. The
  // lower bound rules out an empty or plainly filled image.
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 2u);
  EXPECT_LE(colours.size(), 16u);
  // The window shows the program's icon.
  EXPECT_EQ(QApplication::windowIcon().pixmap(32, 32).toImage(), image);
}

}  // namespace
}  // namespace halvoris::test
