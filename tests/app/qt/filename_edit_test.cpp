// The Qt file-name edits: the designed filters in the file dialog's form, and the browse
// buttons' road to the dialog and back.

#include "app/qt/filename_edit.h"

#include "tests/app/qt/window_fixture.h"

namespace halvoris::test {
namespace {

using namespace qt;

struct FilterCase {
  const char* designed;
  const char* dialog;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.designed; }

class DialogFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DialogFilter, BecomesTheDialogsForm) {
  EXPECT_EQ(utf8(dialogFilter(QString::fromUtf8(GetParam().designed))), GetParam().dialog);
}

INSTANTIATE_TEST_SUITE_P(Filters, DialogFilter,
                         ::testing::Values(FilterCase{"*.dat|*.dat", "*.dat (*.dat)"},
                                           FilterCase{"Interbase数据库(*.gdb)|*.gdb|All files (*.*)|*.*",
                                                      "Interbase数据库 (*.gdb);;All files (*)"},
                                           FilterCase{"Both|*.gdb;*.fdb", "Both (*.gdb *.fdb)"}));

// The browse buttons of the window, with a chooser standing in for the dialog.
class Browse : public WindowTest {
 protected:
  void SetUp() override {
    open([this](const QtFileDialogRequest& r) {
      requests.push_back(r);
      return answer;
    });
  }
  std::vector<QtFileDialogRequest> requests;
  QString answer;
};

TEST_F(Browse, EachEditAsksWithItsTitleAndFilter) {
  answer = "/data/K0001.dat";
  QTest::mouseClick(w->FnE_Dat->browseButton(), Qt::LeftButton);
  answer = "/my data/corp.gdb";
  QTest::mouseClick(w->DBFilename->browseButton(), Qt::LeftButton);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].parent, w.get());
  EXPECT_EQ(utf8(requests[0].title), "Browse");
  EXPECT_EQ(utf8(requests[0].filter), "*.dat (*.dat)");
  EXPECT_EQ(utf8(requests[1].title), "浏览目录");
  EXPECT_EQ(utf8(requests[1].filter), "Interbase数据库 (*.gdb);;All files (*)");
  EXPECT_EQ(utf8(w->FnE_Dat->text()), "/data/K0001.dat");
  EXPECT_EQ(utf8(w->DBFilename->text()), "\"/my data/corp.gdb\"");
  // The dialog opens where the current file is.
  QTest::mouseClick(w->FnE_Dat->browseButton(), Qt::LeftButton);
  EXPECT_EQ(utf8(requests.back().folder), "/data");
}

TEST_F(Browse, ButtonIsOutOfUseWhenThePanelIsLocked) {
  w->handlers().SetInputEnabled(false);
  EXPECT_FALSE(w->FnE_Dat->browseButton()->isEnabled());
  QTest::mouseClick(w->FnE_Dat->browseButton(), Qt::LeftButton);
  EXPECT_TRUE(requests.empty());
  w->handlers().SetInputEnabled(true);
  EXPECT_TRUE(w->FnE_Dat->browseButton()->isEnabled());
}

}  // namespace
}  // namespace halvoris::test
