// The form's handlers away from the database: start-up detection, the kind selection, the
// buttons without a kind, the browse buttons, the file-name rule and the general error handling.

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/form/app_texts.h"
#include "common/app_dir.h"
#include "tests/app/form/form_fixture.h"

namespace halvoris::test {
namespace {

using testkit::Box;

// Drives the form's handlers through a window that records requests, a list of recorded boxes and
// a registry of the test's own, then checks what the handlers left there. The registry has to be
// filled before open(), because opening runs the detection that picks a kind and loads its path.
// After that a test clicks, browses or sets text and compares the window, the boxes and
// f->CorpKind(). Boxes are compared as whole lists, so a surplus box fails a test just as a
// missing one does. The text rules and runHandler are called directly, with no window.
struct Edition {
  const char* key;
  const char* dbLocPath;  // nullptr: the key without the value
};

struct DetectionCase {
  const char* name;
  std::vector<Edition> editions;
  // Counts from 0 while kind numbers count from 1: item 1 stands for kind 2.
  int selected;  // radio item, -1 for none
  const char* path;
  std::vector<const char*> keysAfter;  // edition keys that exist afterwards
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure instead
// of raw bytes.
void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

// FormTest already brings ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class Detection : public FormTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(Detection, PreselectsTheFirstInstalledEdition) {
  const DetectionCase& c = GetParam();
  for (const Edition& e : c.editions) e.dbLocPath ? registry.set(e.key, "DBLocPath", e.dbLocPath) : registry.set(e.key);
  open();
  EXPECT_EQ(window.item, c.selected);
  if (c.selected < 0)
    EXPECT_FALSE(f->CorpKind());
  else
    EXPECT_EQ(f->CorpKind(), Kind::fromNumber(c.selected + 1));
  EXPECT_EQ(window.text(FileEdit::DBFilename), c.path);
  // Holds for NoEdition too: the helper opens keys without creating them, so the check cannot
  // produce the key it looks for.
  EXPECT_TRUE(registryKeyExists());
  // Goes through the absent kinds as well, so a key created as a side effect of detection fails
  // the case.
  for (Kind k : allKinds()) {
    const bool expected = std::find(c.keysAfter.begin(), c.keysAfter.end(), SystemKeys(k)) != c.keysAfter.end();
    EXPECT_EQ(registryKeyExists(SystemKeys(k)), expected) << SystemKeys(k);
  }
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(window.caption, "Halvoris企业版导库程序");
  EXPECT_TRUE(window.inputMethodsReset);
  EXPECT_EQ(f->AppDir(), executableDir());
  EXPECT_FALSE(dm->connected());
  expectIdle();
}

// Kinds2And4 writes kind 4 before kind 2 and still expects item 1, so kind order decides, not the
// order of writing. Kind5WithoutPath shows that the bare key is enough to select an edition. The
// names become part of the test names, so they must be unique and free of blanks.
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

// Detection picks item 0 on opening, so the click on item 1 is a real change, from kf.gdb to
// wy.gdb.
TEST_F(FormTest, SelectingAKindReplacesThePathAndLeavesItsKey) {
  registry.set("Tamsik", "DBLocPath", "/data/kf.gdb");
  registry.set("Brennick", "DBLocPath", "/data/wy.gdb");
  open();
  window.textOf(FileEdit::DBFilename) = "typed by the user";
  clickItem(1);
  EXPECT_EQ(f->CorpKind(), Kind::Prop);
  EXPECT_EQ(window.text(FileEdit::DBFilename), "/data/wy.gdb");
  // A kind without "DBLocPath" empties the edit, and its key is there at the next start.
  EXPECT_FALSE(registryKeyExists("Varneth"));
  clickItem(2);
  EXPECT_EQ(f->CorpKind(), Kind::Appr);
  EXPECT_EQ(window.text(FileEdit::DBFilename), "");
  EXPECT_TRUE(registryKeyExists("Varneth"));
  reopen();
  EXPECT_EQ(f->CorpKind(), Kind::Dev);  // the first in kind order still wins
}

TEST_F(FormTest, ButtonsWithoutAKindAskForOneAndLookNothingUp) {
  open();
  ASSERT_FALSE(f->CorpKind());
  // Taken after open(), which may write keys itself, so the later comparison covers just the two
  // clicks.
  const std::string before = registry.contents();
  click(FormControl::btnTestConnect);
  click(FormControl::btnOK);
  const Box chooseKind{"请选择您的企业类型", "信息", MessageIcon::Warning, false};
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{chooseKind, chooseKind}));
  EXPECT_EQ(registry.contents(), before);
  EXPECT_FALSE(dm->connected());
  expectIdle();
}

TEST_F(FormTest, AnErrorWhileLoadingThePathShowsOnceAndTheWindowStaysUsable) {
  // A number where a string is expected makes the load throw. Kind 2 comes before Varneth's kind
  // 3, so detection runs into it during open().
  registry.setRaw("Brennick", "\"DBLocPath\"=dword:00000001");
  registry.set("Varneth", "DBLocPath", "/data/gj.gdb");
  open();
  const Box error{"Invalid data type for 'DBLocPath'", "Halvoris企业版导库程序", MessageIcon::Error, false};
  // The click inside the selection fails; the creation's own load after it never runs.
  EXPECT_EQ(dialogs.boxes, std::vector<Box>{error});
  // The selection outlives the failed load: item and kind are set, and just the path stays empty.
  EXPECT_EQ(window.item, 1);
  EXPECT_EQ(f->CorpKind(), Kind::Prop);
  EXPECT_EQ(window.text(FileEdit::DBFilename), "");
  EXPECT_EQ(window.caption, "Halvoris企业版导库程序");

  // A good edition loads normally after the failure, and going back to the bad one reports again,
  // so the error is neither sticky nor remembered as shown.
  clickItem(2);
  EXPECT_EQ(window.text(FileEdit::DBFilename), "/data/gj.gdb");
  clickItem(1);
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{error, error}));
  EXPECT_EQ(f->CorpKind(), Kind::Prop);
  expectIdle();
}

TEST_F(FormTest, AnErrorInTheImportButtonLeavesTheWindowIdle) {
  // The path needs "AppPath" in front, and that setting is not a string.
  registry.set("Tamsik", "DBLocPath", "relative.gdb");
  registry.setRaw("Tamsik", "\"AppPath\"=dword:00000001");
  open();
  // A name starting with K fits kind 1, so the name rule is not what stops this import.
  window.textOf(FileEdit::FnE_Dat) = "/data/K0001.dat";
  click(FormControl::btnOK);
  // ASSERT, because boxes[0] below must not be read from an empty list.
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "Invalid data type for 'AppPath'");
  EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Error);
  EXPECT_FALSE(dm->connected());
  expectIdle();
  // Closing still works, so the failed import did not leave the form marked as busy.
  click(FormControl::btnCancel);
  EXPECT_TRUE(window.closed);
}

TEST_F(FormTest, ExitButtonClosesAtOnceWhileIdle) {
  open();
  click(FormControl::btnCancel);
  EXPECT_EQ(window.closeRequests, 1);
  EXPECT_TRUE(window.closed);
  EXPECT_TRUE(f->closeQuery());  // the close box too
}

TEST_F(FormTest, SetInputEnabledLeavesTheExitButtonInUse) {
  open();
  f->SetInputEnabled(false);
  using C = FormControl;
  for (C c : {C::Panel1, C::Panel2, C::Panel3, C::btnTestConnect, C::btnOK})
    EXPECT_FALSE(window.isEnabled(c)) << static_cast<int>(c);
  EXPECT_TRUE(window.isEnabled(C::btnCancel));
  // A locked panel takes its edit's browse button and the radio group out of use.
  browse(FileEdit::FnE_Dat);
  EXPECT_TRUE(window.requests.empty());
  f->SetInputEnabled(true);
  expectIdle();
}

// The stop is added when the last character sorts after '.': '?' (0x3F) gets one, ')' (0x29) and
// '.' itself do not, and empty text stays empty.
TEST(ErrorBoxText, FullStopAfterALaterCharacter) {
  EXPECT_EQ(errorBoxText("File not found"), "File not found.");
  EXPECT_EQ(errorBoxText("Done."), "Done.");
  EXPECT_EQ(errorBoxText("Is it?"), "Is it?.");
  EXPECT_EQ(errorBoxText("a (b)"), "a (b)");  // ')' sorts before '.'
  // The last UTF-8 byte here is above 0x7F; compared as a signed char it would be negative and the
  // stop would be lost.
  EXPECT_EQ(errorBoxText("出错"), "出错.");
  EXPECT_EQ(errorBoxText(""), "");
}

TEST(RunHandler, AnErrorIsShownOnceAndGoesNoFurther) {
  testkit::RecordingDialogs dialogs;
  bool after = false;
  EXPECT_NO_THROW(runHandler(dialogs, [] { throw std::runtime_error("Access violation"); }));
  // An int carries no message, hence the "Unknown error." box below.
  EXPECT_NO_THROW(runHandler(dialogs, [] { throw 42; }));
  // A handler that succeeds adds no box, so the list below still holds two.
  runHandler(dialogs, [&] { after = true; });
  EXPECT_TRUE(after);
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{"Access violation.", "Halvoris企业版导库程序", MessageIcon::Error, false},
                                             {"Unknown error.", "Halvoris企业版导库程序", MessageIcon::Error, false}}));
}

struct NameCase {
  const char* text;
  const char* fileName;
};
// The brackets make empty text and leading blanks visible in a failure.
void PrintTo(const NameCase& c, std::ostream* os) { *os << "[" << c.text << "]"; }

class FileNameOfText : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameOfText, FirstWordUnlessTheTextNamesAFile) {
  EXPECT_EQ(fileNameOfText(GetParam().text), GetParam().fileName);
}

// Unquoted text ends at its first blank, so "C:\上报 数据\K1.dat" gives "C:\上报". Quoted text runs to
// the closing quote, or to the end if there is none. The cases rely on none of these texts being
// an existing file, which would be taken whole.
INSTANTIATE_TEST_SUITE_P(Texts, FileNameOfText,
                         ::testing::Values(NameCase{"", ""}, NameCase{"K0001.dat", "K0001.dat"},
                                           NameCase{"/data/K0001.dat --old", "/data/K0001.dat"},
                                           NameCase{"\"/my data/K0001.dat\"", "/my data/K0001.dat"},
                                           NameCase{"\"/my data/K0001.dat\" tail", "/my data/K0001.dat"},
                                           NameCase{"\"/unclosed quote", "/unclosed quote"},
                                           NameCase{"  padded.dat", "padded.dat"},
                                           NameCase{"C:\\上报 数据\\K1.dat", "C:\\上报"}));

TEST(FileNameOfText, AnExistingFileWithBlanksIsTakenWhole) {
  // The clock reading in the folder name keeps separate runs from sharing a folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("halvoris-fn-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "my report K1.dat").string();
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // lookup.
  std::ofstream(path) << "x";
  EXPECT_EQ(fileNameOfText(path), path);
  // One more letter and no such file exists, so the first-word rule applies and cuts after "my".
  // This needs a temporary folder whose own path has no blank.
  EXPECT_EQ(fileNameOfText(path + "x"), (dir / "my").string());
  std::filesystem::remove_all(dir);
}

// Picked paths and the folders they lie in, as the platform writes them.
#ifdef _WIN32
constexpr const char* kPicked = "C:\\data\\K0001.dat";
constexpr const char* kPickedFolder = "C:\\data";
constexpr const char* kPickedWithBlank = "C:\\my data\\K0001.dat";
constexpr const char* kPickedWithBlankFolder = "C:\\my data";
#else
constexpr const char* kPicked = "/data/K0001.dat";
constexpr const char* kPickedFolder = "/data";
constexpr const char* kPickedWithBlank = "/my data/K0001.dat";
constexpr const char* kPickedWithBlankFolder = "/my data";
#endif

TEST_F(FormTest, EachBrowseButtonAsksWithItsTitleAndFilter) {
  open();
  window.chosen = kPicked;
  browse(FileEdit::FnE_Dat);
  window.chosen = "/data/corp.gdb";
  browse(FileEdit::DBFilename);
  // Both folders are empty because neither edit held a path when its dialog was asked for.
  EXPECT_EQ(window.requests,
            (std::vector<FileDialogRequest>{
                {FileEdit::FnE_Dat, "Browse", "*.dat|*.dat", ""},
                {FileEdit::DBFilename, "浏览目录", "Interbase数据库(*.gdb)|*.gdb|All files (*.*)|*.*", ""}}));
  EXPECT_EQ(window.text(FileEdit::FnE_Dat), kPicked);
  EXPECT_EQ(window.text(FileEdit::DBFilename), "/data/corp.gdb");
  EXPECT_EQ(window.focus, FileEdit::DBFilename);
  // The dialog opens where the current file is.
  browse(FileEdit::FnE_Dat);
  EXPECT_EQ(window.requests.back().folder, kPickedFolder);
  EXPECT_EQ(window.focus, FileEdit::FnE_Dat);
}

TEST_F(FormTest, APickedPathWithABlankIsQuotedAndReadBackWhole) {
  open();
  window.chosen = kPickedWithBlank;
  browse(FileEdit::FnE_Dat);
  // Without the quotes, reading the text back would stop at the blank in "my data".
  EXPECT_EQ(window.text(FileEdit::FnE_Dat), "\"" + std::string(kPickedWithBlank) + "\"");
  EXPECT_EQ(fileNameOfText(window.text(FileEdit::FnE_Dat)), kPickedWithBlank);
  browse(FileEdit::FnE_Dat);
  // The folder comes from the path inside the quotes, not from the quoted text.
  EXPECT_EQ(window.requests.back().folder, kPickedWithBlankFolder);
}

TEST_F(FormTest, CancellingTheDialogKeepsTheText) {
  open();
  window.textOf(FileEdit::FnE_Dat) = "typed";
  // Focus starts on the other edit, so an unwanted move to FnE_Dat would show.
  window.focus = FileEdit::DBFilename;
  // An empty choice stands for a cancelled dialog.
  window.chosen = "";
  browse(FileEdit::FnE_Dat);
  EXPECT_EQ(window.requests.size(), 1u);
  EXPECT_EQ(window.text(FileEdit::FnE_Dat), "typed");
  EXPECT_EQ(window.focus, FileEdit::DBFilename);
}

}  // namespace
}  // namespace halvoris::test
