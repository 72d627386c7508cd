// The file-name edits: the file name a text stands for, and the browse button's dialog and quoting.

#include "app/filename_edit.h"

#include <QTemporaryDir>
#include <fstream>

#include "window_fixture.h"

namespace halvoris::test {
namespace {

// Checks how a file-name edit reads and writes its text. Two parameterised suites feed fixed
// strings to the free functions fileNameOfText and dialogFilter. The Browse tests then click the
// real buttons of a window whose dialog is replaced by a recorder, so each click leaves a request
// to inspect and its prepared answer lands in the edit.
struct NameCase {
  const char* text;
  const char* fileName;
};
// The brackets make an empty text or leading blanks visible in a failure message.
void PrintTo(const NameCase& c, std::ostream* os) { *os << "[" << c.text << "]"; }

class FileNameOfText : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameOfText, FirstWordUnlessTheTextNamesAFile) {
  EXPECT_EQ(utf8(fileNameOfText(QString::fromUtf8(GetParam().text))), GetParam().fileName);
}

// An opening quote takes everything up to the closing one, or to the end if there is none. Without
// quotes the name stops at the first blank after any leading ones, so the last case yields only
// "C:\\上报".
INSTANTIATE_TEST_SUITE_P(Texts, FileNameOfText,
                         ::testing::Values(NameCase{"", ""}, NameCase{"K0001.dat", "K0001.dat"},
                                           NameCase{"/data/K0001.dat --old", "/data/K0001.dat"},
                                           NameCase{"\"/my data/K0001.dat\"", "/my data/K0001.dat"},
                                           NameCase{"\"/my data/K0001.dat\" tail", "/my data/K0001.dat"},
                                           NameCase{"\"/unclosed quote", "/unclosed quote"},
                                           NameCase{"  padded.dat", "padded.dat"},
                                           NameCase{"C:\\上报 数据\\K1.dat", "C:\\上报"}));

// A blank ends an unquoted name only if the whole text is not a file on disk. With "x" appended no
// such file exists, so the same text is cut after "/my".
TEST(FileNameOfText, AnExistingFileWithBlanksIsTakenWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("my report K1.dat");
  // The temporary stream closes at the end of this statement, so the file exists before the
  // checks.
  std::ofstream(path.toStdString()) << "x";
  EXPECT_EQ(fileNameOfText(path), path);
  EXPECT_EQ(fileNameOfText(path + "x"), dir.path() + "/my");
}

struct FilterCase {
  const char* designed;
  const char* dialog;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.designed; }

class DialogFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DialogFilter, BecomesTheDialogsForm) {
  EXPECT_EQ(utf8(dialogFilter(QString::fromUtf8(GetParam().designed))), GetParam().dialog);
}

// Descriptions and patterns alternate between bars. A pattern already in the description is not
// repeated, "*.*" becomes "*", and semicolons become blanks.
INSTANTIATE_TEST_SUITE_P(Filters, DialogFilter,
                         ::testing::Values(FilterCase{"*.dat|*.dat", "*.dat (*.dat)"},
                                           FilterCase{"Interbase数据库(*.gdb)|*.gdb|All files (*.*)|*.*",
                                                      "Interbase数据库 (*.gdb);;All files (*)"},
                                           FilterCase{"Both|*.gdb;*.fdb", "Both (*.gdb *.fdb)"}));

// The browse buttons of the window, with a chooser standing in for the dialog.
class Browse : public WindowTest {
 protected:
  void SetUp() override {
    // The answer is read at the time of the click, so a test can change it between clicks.
    open([this](const FileDialogRequest& r) {
      requests.push_back(r);
      return answer;
    });
  }
  std::vector<FileDialogRequest> requests;
  QString answer;
};

TEST_F(Browse, EachEditAsksWithItsTitleAndFilter) {
  answer = "/data/K0001.dat";
  QTest::mouseClick(w->FnE_Dat->browseButton(), Qt::LeftButton);
  answer = "/data/corp.gdb";
  QTest::mouseClick(w->DBFilename->browseButton(), Qt::LeftButton);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(utf8(requests[0].title), "Browse");
  EXPECT_EQ(utf8(requests[0].filter), "*.dat (*.dat)");
  EXPECT_EQ(utf8(requests[1].title), "浏览目录");
  EXPECT_EQ(utf8(requests[1].filter), "Interbase数据库 (*.gdb);;All files (*)");
  EXPECT_EQ(utf8(w->FnE_Dat->text()), "/data/K0001.dat");
  EXPECT_EQ(utf8(w->DBFilename->text()), "/data/corp.gdb");
  // The dialog opens where the current file is.
  QTest::mouseClick(w->FnE_Dat->browseButton(), Qt::LeftButton);
  EXPECT_EQ(utf8(requests.back().folder), "/data");
}

TEST_F(Browse, APathWithABlankIsQuotedAndReadBackWhole) {
  answer = "/my data/K0001.dat";
  QTest::mouseClick(w->FnE_Dat->browseButton(), Qt::LeftButton);
  EXPECT_EQ(utf8(w->FnE_Dat->text()), "\"/my data/K0001.dat\"");
  EXPECT_EQ(utf8(w->FnE_Dat->fileName()), "/my data/K0001.dat");
}

TEST_F(Browse, CancellingKeepsTheText) {
  w->FnE_Dat->setText("typed");
  // An empty answer stands for a cancelled dialog; the single request below proves that it was
  // asked.
  answer = "";
  QTest::mouseClick(w->FnE_Dat->browseButton(), Qt::LeftButton);
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(utf8(w->FnE_Dat->text()), "typed");
}

TEST_F(Browse, ButtonIsOutOfUseWhenThePanelIsLocked) {
  w->SetInputEnabled(false);
  EXPECT_FALSE(w->FnE_Dat->browseButton()->isEnabled());
  QTest::mouseClick(w->FnE_Dat->browseButton(), Qt::LeftButton);
  EXPECT_TRUE(requests.empty());
  w->SetInputEnabled(true);
  EXPECT_TRUE(w->FnE_Dat->browseButton()->isEnabled());
}

}  // namespace
}  // namespace halvoris::test
